// What a user of the program may type: every command with its files and options, described once
// in one table. The help (korvan-graph help, --help, -h, CMD --help) and the usage line that
// follows a wrong command line are printed from it, so they cannot disagree.
#pragma once

#include <cstdio>
#include <string>

namespace korvan::host {

// The whole help on out: the usage lines of every command, then each command's own help, as
// PrintCommandHelp prints it.
void PrintHelp(std::FILE* out);

// The help of one command on out: its usage line and every file and option it takes, described.
// false (and nothing printed) for a name that is no command.
bool PrintCommandHelp(const std::string& command, std::FILE* out);

// After the one-line error of a wrong command line: the command's usage line and where its help
// is, on stderr. An empty command gives the usage lines of every command.
void PrintUsageHint(const std::string& command);

// Whether an argument asks for help ("--help" or "-h").
bool IsHelpRequest(const std::string& argument);

} // namespace korvan::host
