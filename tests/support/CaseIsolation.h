#pragma once

namespace test {

// Every case of a test program leaves the process as it found it, whatever folder it lives in and
// whichever case comes next (a shard, or a shuffled run, decides who meets whom). Installed once by
// the test entry, after gtest's own printer; around each case it notes the program-wide state and
// afterwards puts it back:
// - state the program changes as it works, put back silently: the run-time state (G()), the
//   program folder and registry file, the short date format, the environment, the working
//   folder, the application's attributes, quit-on-last-window, font, palette and style sheet;
// - state only a fault leaves behind (the case's or the program's), put back and reported as a
//   failure of the case that left it: a pending exit request, a timer still running on an object
//   made during the case, a top-level window left visible, a wait cursor left on, the prompt
//   service left replaced, a window or data-module global that no longer holds what it held, and
//   a prompt that comes after the case has ended.
void InstallCaseIsolation();

} // namespace test
