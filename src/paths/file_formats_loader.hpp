// Internal to the file-format table: the loader behind readFileFormats,
// taking the stream already opened so that tests can hand it any stream.
#pragma once

#include <cstdio>

namespace satutil::paths::detail {

// Reads the definition file from stream in two passes, replaces the table
// with its formats and closes stream; path names the file in messages.
// Returns the result of fclose. Ends the process on any problem, as
// readFileFormats does (in return mode: closes stream, keeps the table
// loaded before, and unwinds).
int load_file_formats(std::FILE *stream, const char *path);

}  // namespace satutil::paths::detail
