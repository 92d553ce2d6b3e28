// Files that must not outlive the program: a temporary file that has a
// name, the spreadsheet's lock the program keeps. Each is remembered while
// it exists, and a signal that ends the program removes what is
// remembered, with the only calls a signal handler may make.
#pragma once

#include <string>

namespace tbeam::commit::removal {

// The path removed if the program is ended before it is forgotten; the
// slot to forget it by, or -1 when every slot is taken (a handful, as many
// as the program ever has such files at once).
int remember(const std::string& path);
void forget(int slot);

// Every path remembered, removed now: safe in a signal handler.
void remove_now();

// For a program that has no handlers of its own (the batch mode): every
// signal that would end it removes them first, then ends it as it would
// have.
void on_ending_signals();

}  // namespace tbeam::commit::removal
