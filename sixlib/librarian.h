// The librarian: libraries of object modules for sixlink, made, listed, taken apart and changed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sixlib {

// A module as a library member.
struct Member {
  std::string name;             // 1 to 8 characters, also in the module's name field
  std::string source;           // the file it came from, for messages
  std::vector<uint8_t> module;  // the module's bytes
  uint16_t code = 0, data = 0, udata = 0;
  std::vector<std::string> defines;  // global names it defines: its dictionary entries
  std::vector<std::string> needs;    // global names it refers to that a library could define
};

// Members that need each other: no order lets one walk of the dictionary find them all.
struct MemberCycle {
  std::vector<size_t> members;  // indexes into the ordered members, in their order
  int listings;                 // how many times the library must be listed to find them all
};

// Orders members so that a member that needs another stands before it, keeping the given
// order wherever the needs leave a choice. Returns the new order (indexes into `members`) and
// the cycles found; `duplicates` gets {first, second, name} for a name two members define.
struct DuplicateName {
  size_t first, second;
  std::string name;
};
std::vector<size_t> orderMembers(const std::vector<Member>& members,
                                 std::vector<MemberCycle>& cycles,
                                 std::vector<DuplicateName>& duplicates);

// How many walks of the dictionary, in this order, the linker needs at most to load every
// member that the member `start` leads to.
int walksNeeded(const std::vector<Member>& ordered, size_t start);

// The usage text --help prints.
const char* librarianUsage();

// The whole run: the words after the program name; messages on `out` and `err`; returns the
// exit code (0, or 1 when anything could not be read or written).
int runLibrarian(const std::vector<std::string>& args, FILE* out, FILE* err);

}  // namespace sixlib
