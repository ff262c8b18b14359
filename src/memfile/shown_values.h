#pragma once

#include "memfile/recording_header.h"

namespace memmerge {

// The recorders' own program handed these values from its information panel to the
// merge as the number texts it showed (15 significant digits), and a merged file is
// defined by what that program wrote. The merge therefore computes with each of these
// values as its text reads back, never with the header's number directly: they agree
// but for values with more than 15 digits, and then the text's value is the one that
// counts. Each value that travels this way has its function here, and nowhere else.

/// Record length in divisions, as "記録長  DIV" shows it.
double RecordLengthDivShown(const RecordingHeader& header);

/// Samples per time-axis division, as "ﾃﾞｰﾀ数 (/DIV) 時間" shows it.
double SamplesPerDivShown(const RecordingHeader& header);

/// Pre-trigger share in percent, as "ﾌﾟﾘﾄﾘｶﾞ" shows it.
double PretriggerPercentShown(const RecordingHeader& header);

/// Sample counts per voltage division, as "ﾃﾞｰﾀ数 (/DIV) 電圧" shows it.
double CountsPerDivShown(const RecordingHeader& header);

/// Samples per channel, as "全ｻﾝﾌﾟﾙ数" shows them: in single precision, 7 digits.
/// Only the record time reads it; the data section is sized by the exact count.
double TotalSamplesShown(const RecordingHeader& header);

/// Sampling rate in kHz, as "ｻﾝﾌﾟﾘﾝｸﾞ周期" shows it.
double SamplingRateKHzShown(const RecordingHeader& header);

/// Whether two recordings show the same sampling rate in kHz, character for character:
/// two rates that round to one text count as the same, even when their rates in Hz
/// differ.
bool SameSamplingRateShown(const RecordingHeader& a, const RecordingHeader& b);

}  // namespace memmerge
