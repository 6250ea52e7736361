// Where an installed program finds what was installed with it: the places are taken relative to
// the program's own folder, so the same build works from /usr, from /usr/local and from any
// folder a package was unpacked into. No Qt here.
#pragma once

#include <string>
#include <string_view>

namespace miravon {

// The folder of the running program (from /proc/self/exe), without a final "/"; empty when it
// cannot be read.
std::string ProgramFolder();

// relative (such as "../lib/miravon") taken from folder, with "." and ".." resolved lexically and
// no final "/"; an absolute relative is returned as it stands, and an empty folder gives "".
std::string PlaceFrom(std::string_view folder, std::string_view relative);

// PlaceFrom(ProgramFolder(), relative).
std::string BesideProgram(std::string_view relative);

}  // namespace miravon
