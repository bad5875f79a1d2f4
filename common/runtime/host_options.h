// The host options, read by the runtime before the program sees its
// command line.  The machine takes its part of them (MachineSettings); the
// display choice, the displays' settings, the outputs and the recording go
// to the devices and outputs the runtime opens.  What the options are, with
// their texts for --help, the manual pages and the shell's completion, is
// one table: host_options.toml beside this file.
#pragma once

#include <string>
#include <vector>

#include "display_settings.h"
#include "host.h"

struct HostOptions {
  MachineSettings machine;
  // The directory the program was started in, taken as the options are
  // read ("" when the host cannot say): where the files the options and
  // the host keys name are found.
  std::string start_directory;
  std::string display;  // "", "window", "terminal", "headless"
  OutputSettings outputs;
  RecordSettings record;
  ScaleMode scale = ScaleMode::kFit;
  TerminalColours colours = TerminalColours::kAuto;
  bool verbose = false;  // the sound libraries' messages in full
};

// What --help and --version say of the program itself: its name, the
// package's version, and its own arguments and keys (may be null).
struct ProgramUsage {
  const char* name = nullptr;
  const char* version = nullptr;
  const char* text = nullptr;
};

// Reads and removes the host options from a command line (argv[0] is the
// program); the rest goes to `rest`.  False on --help or --version, with
// `error` empty once the text has been written, or on a bad option with
// `error` saying what is wrong.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::vector<std::string>& rest,
                      std::string& error, const ProgramUsage& usage = ProgramUsage{});
