# cmake -DPICTURE=window_icon.cpp -DOUT=icon.rc -P icon_resource.cmake
# Writes the window's icon (the picture and palette of window_icon.cpp, which every view
# draws from) as resource statements for windres: an icon group with one 16 x 16 icon
# of 32 bits per pixel, so that Explorer shows the program with the window's icon.
file(READ ${PICTURE} source)
string(REGEX MATCHALL "\"[0-9A-F]+\",  //" rows "${source}")
string(REGEX MATCHALL "\\{([0-9]+), ([0-9]+), ([0-9]+)\\}" colours "${source}")
list(LENGTH rows row_count)
list(LENGTH colours colour_count)
if(NOT row_count EQUAL 16 OR colour_count LESS 16)
  message(FATAL_ERROR "${PICTURE}: no 16 x 16 picture with a 16-colour palette found")
endif()
set(palette)
foreach(i RANGE 15)
  list(GET colours ${i} colour)
  string(REGEX REPLACE "\\{([0-9]+), ([0-9]+), ([0-9]+)\\}" "\\1;\\2;\\3" rgb "${colour}")
  list(GET rgb 0 red)
  list(GET rgb 1 green)
  list(GET rgb 2 blue)
  math(EXPR value "0xFF000000 + (${red} << 16) + (${green} << 8) + ${blue}" OUTPUT_FORMAT HEXADECIMAL)
  list(APPEND palette ${value})
endforeach()

# The colour bitmap from the bottom row up, blue, green, red and alpha in each pixel,
# then the mask (all opaque), 32 bits to a row.
set(words "40L, 16L, 32L, 1, 32, 0L, 0L, 0L, 0L, 0L, 0L")
foreach(y RANGE 15 0 -1)
  list(GET rows ${y} row)
  string(SUBSTRING "${row}" 1 16 digits)
  set(line)
  foreach(x RANGE 15)
    string(SUBSTRING "${digits}" ${x} 1 digit)
    math(EXPR index "0x${digit}")
    list(GET palette ${index} value)
    string(APPEND line ", ${value}L")
  endforeach()
  string(APPEND words "\n ${line}")
endforeach()
foreach(y RANGE 15)
  string(APPEND words ", 0L")
endforeach()
math(EXPR bytes "40 + 16 * 16 * 4 + 16 * 4")

file(WRITE ${OUT} "// Made by icon_resource.cmake from window_icon.cpp.
// RT_ICON 1: the icon's bitmap.
1 3 { ${words} }
// RT_GROUP_ICON 1: one icon, 16 x 16, 32 bits per pixel, of ${bytes} bytes, RT_ICON 1.
1 14 { 0, 1, 1, 0x1010, 0, 1, 32, ${bytes}L, 1 }
")
