#pragma once

#include <functional>
#include <string>

namespace ratiomon::testing {

// A user without root's rights, as a board's scheduled job runs: the tests often run as root
// (CI does), and root may write files whatever their modes say. So when this process is root,
// children give up root for nobody (user and group 65534, no other groups) before they do what
// is tested; otherwise they stay the user the tests run as, who has no such rights anyway.

inline constexpr unsigned kNobody = 65534;

bool runningAsRoot();

// In a child after fork: becomes nobody when running as root. Ends the child with status 125
// if that fails.
void becomeUnprivileged();

// Gives a folder and everything in it to the user the children run as, so that they own it as
// a sysop owns the board's folder (nothing to do unless running as root).
void handToRunner(const std::string& folder);

// Runs `work` in a child as that user and returns what it returned, or a text saying how the
// child ended when it did not return.
std::string asRunner(const std::function<std::string()>& work);

}  // namespace ratiomon::testing
