// What the asset builders share: reading sources and binaries, UTF-8,
// writing results safely and reporting faults with their place.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A fault in an input.  The message already names the file and, for a
// source, the line and column ("FILE:LINE:COLUMN: what is wrong").
struct AssetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raises an AssetError placed in a source file.  A line or column of 0 is
// left out of the message.
[[noreturn]] void Fail(const std::string& file, int line, int column, const std::string& message);

// Raises an AssetError about a whole file.
[[noreturn]] void Fail(const std::string& file, const std::string& message);

// The lines of a text file without their line ends (LF or CR LF).
std::vector<std::string> ReadLines(const std::string& path);

Bytes ReadBinary(const std::string& path);

// Writes through a temporary file renamed into place, so that a failed
// build never leaves a half-written result or destroys an older one.
void WriteBinary(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);

// The characters of a UTF-8 line; a bad sequence fails at its column.
std::vector<char32_t> DecodeUtf8(std::string_view text, const std::string& file, int line);
std::string EncodeUtf8(char32_t c);

// The line without spaces, tabs and carriage returns at its ends.
std::string_view TrimSpaces(std::string_view text);

// Runs a tool's body: an AssetError becomes its message on stderr and exit
// status 1; any other failure is reported the same way.
int RunTool(const char* name, int (*body)(const std::vector<std::string>& args), int argc, char** argv);
