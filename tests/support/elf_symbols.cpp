/*
 * Reads a library file whole into memory and follows its section headers to the dynamic symbol
 * table, collecting the names that the library itself defines.
 */
#include "tests/support/elf_symbols.h"

#include <elf.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace velmo::test {

std::vector<std::string> DefinedDynamicSymbols(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(file)),
                          std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  // A file that is missing or shorter than an ELF header gives no names.
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    // A symbol table's sh_link is the index of the section that holds its strings; st_name is an
    // offset into that section.
    const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
      const unsigned char binding = ELF64_ST_BIND(symbols[k].st_info);
      // Undefined entries are the library's imports, and local ones cannot be linked against.
      if (symbols[k].st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK))
        names.push_back(strings + symbols[k].st_name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace velmo::test
