#include "objfmt/filename.h"

namespace objfmt {

namespace {
// Position of the last '.' of the last path component, or npos.
size_t extensionDot(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return dot;
  const size_t slash = name.find_last_of("/\\");
  // In "a.b/c" the dot at 1 lies before the slash at 3, so there is no extension.
  if (slash != std::string::npos && slash > dot) return std::string::npos;
  return dot;
}
}  // namespace

std::string replaceExtension(const std::string& name, const std::string& extension) {
  const size_t dot = extensionDot(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

std::string fileExtension(const std::string& name) {
  const size_t dot = extensionDot(name);
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace objfmt
