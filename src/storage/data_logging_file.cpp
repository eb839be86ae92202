#include "storage/data_logging_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/station.h"
#include "common/messages.h"
#include "common/number_text.h"
#include "monitor/value_formats.h"
#include "storage/file_io.h"

namespace {

constexpr std::string_view kAllHeader =
    "NUM, Time, CH1-SV, CH1-PV, CH2-SV, CH2-PV, CH3-SV, CH3-PV, CH4-SV, CH4-PV, CH5-SV, CH5-PV, "
    "CH6-SV, CH6-PV, CH7-SV, CH7-PV, CH8-SV, CH8-PV";
constexpr std::string_view kChannelHeader = "NUM, Time, SV, PV";
// Rows are handed to the file in parts of about this size.
constexpr std::size_t kPartSize = 1 << 20;

// The channels a name selects, in column order; none for a name that is neither ALL nor CH1..CH8.
std::vector<int> ChannelsOfName(std::string_view name) {
  if (name == "ALL") return {0, 1, 2, 3, 4, 5, 6, 7};
  if (name.size() == 3 && name.starts_with("CH") && name[2] >= '1' && name[2] <= '8') {
    return {name[2] - '1'};
  }
  return {};
}

std::string YearText(int year) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", year);
  return text;
}

}  // namespace

std::filesystem::path DataLoggingFilePath(Station& station, std::string_view name) {
  std::string file = "[" + std::string(name) + "]" + station.Logging.StartStamp + ".CSV";
  return station.platform.ProgramFolder() / "DATA" / YearText(station.platform.Now().year) / file;
}

void SaveDataLoggingFile(Station& station, std::string& name) {
  std::erase(name, ' ');
  const LoggingBuffer& log = station.Logging;
  std::vector<int> channels = ChannelsOfName(name);
  try {
    if (log.SvSamples.size() < log.PvSamples.size()) throw SubscriptError();
    std::filesystem::path path = DataLoggingFilePath(station, name);
    EnsureFolder(path.parent_path().parent_path());
    EnsureFolder(path.parent_path());
    std::size_t rows = channels.empty() ? 0 : log.PvSamples.size();
    std::size_t n = 0;
    ReplaceFile(path, [&](std::string& part) {
      if (n == 0 && !channels.empty()) {
        part.append(channels.size() == 1 ? kChannelHeader : kAllHeader).append(kCrLf);
      }
      for (; n < rows && part.size() < kPartSize; ++n) {
        part.append(std::to_string(n)).append(",").append(FormatHMS(static_cast<int32_t>(n)));
        for (int c : channels) {
          part.append(",").append(NumberText(log.SvSamples[n][c]));
          part.append(",").append(NumberText(log.PvSamples[n][c]));
        }
        part.append(kCrLf);
      }
      return n < rows;
    });
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("SaveDataLoggingFile", error));
  }
}
