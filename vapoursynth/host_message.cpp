#include "vapoursynth/host_message.h"

#include <cctype>

namespace velmo::vs {

std::string HostMessage(const std::string& function, const std::string& message) {
  // The AviSynth+ names are the function's name after one or more "Zv" (either case).
  size_t start = 0;
  while (message.compare(start, 2, "Zv") == 0 || message.compare(start, 2, "zv") == 0)
    start += 2;
  size_t text = 0;
  if (start > 0 && message.compare(start, function.size(), function) == 0 &&
      message.compare(start + function.size(), 1, ":") == 0)
    text = start + function.size() + 1;
  // One space between words, none before the first or after the last.
  std::string words;
  for (size_t i = text; i < message.size(); ++i) {
    if (message[i] == ' ' && (words.empty() || words.back() == ' ')) continue;
    words += message[i];
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();
  // The sentence goes on after the name: its first word in lower case, unless it is an
  // abbreviation ("FFT").
  const unsigned char first = static_cast<unsigned char>(words.empty() ? ' ' : words[0]);
  if (std::isupper(first) && words.size() > 1 &&
      std::islower(static_cast<unsigned char>(words[1])))
    words[0] = static_cast<char>(std::tolower(first));
  return function + ": " + words;
}

}  // namespace velmo::vs
