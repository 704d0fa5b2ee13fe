// Severity names with their lengths, shared by the exported tables and the
// formatted backend (which writes them without measuring).
#pragma once

#include <string_view>

namespace satutil::olog::detail {

inline constexpr std::string_view severity_mixed[8] = {"Debug", "Info",     "Notice", "Warning",
                                                       "Error", "Critical", "Alert",  "Emergency"};
inline constexpr std::string_view severity_upper[8] = {"DEBUG", "INFO",     "NOTICE", "WARNING",
                                                       "ERROR", "CRITICAL", "ALERT",  "EMERGENCY"};
inline constexpr std::string_view severity_lower[8] = {"debug", "info",     "notice", "warning",
                                                       "error", "critical", "alert",  "emergency"};

}  // namespace satutil::olog::detail
