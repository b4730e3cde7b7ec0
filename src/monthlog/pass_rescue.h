#pragma once
// A pass whose write-back the disk refused is kept aside, in a file that
// `logbook-tool import` takes, before the run ends with its error report.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "monthlog/month_file.h"
#include "platform/errors.h"

namespace monthlog {

// The day as one import object in JSON: every slot whose text has a character for each
// code (only a damaged record holds others; one such slot left out lets the rest go
// in), empty slots as "" so that a record torn by the failed write is put right too.
std::string PassAsImportJson(std::string_view monthFileName, int day, const DayRecord& record);

// Writes the pass aside (beside the month, else in the home folder) and notes on
// `error` where it went, or that it could not be kept.
void KeepPass(platform::RunTimeError& error, std::string_view monthFileName, int day, const DayRecord& record);

}  // namespace monthlog
