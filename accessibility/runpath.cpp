// Reading the program's RUNPATH from its own ELF file: the headers, the dynamic section, and the
// one string of the dynamic string table that it points at.

#include "accessibility/runpath.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace accessibility {
namespace {

// An open file, closed when it goes.
class File {
public:
    explicit File(const char* path) : m_fd(open(path, O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // COUNT values of type T from OFFSET on, or nothing if the file ends before them.
    template <typename T>
    std::optional<std::vector<T>> read(std::size_t count, std::uint64_t offset) const {
        std::vector<T> values(count);
        const std::size_t size = count * sizeof(T);
        if (m_fd < 0 || pread(m_fd, values.data(), size, static_cast<off_t>(offset)) !=
                            static_cast<ssize_t>(size)) {
            return std::nullopt;
        }
        return values;
    }

private:
    int m_fd;
};

// Where the bytes at virtual address ADDRESS, SIZE of them, lie in the file, if a loaded
// segment holds them all.
std::optional<std::uint64_t> file_offset(const std::vector<ElfW(Phdr)>& segments,
                                         std::uint64_t address, std::uint64_t size) {
    for (const auto& segment : segments) {
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
            address - segment.p_vaddr + size <= segment.p_filesz) {
            return segment.p_offset + (address - segment.p_vaddr);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string program_runpath() {
    const File program("/proc/self/exe");
    const auto header = program.read<ElfW(Ehdr)>(1, 0);
    if (!header || std::memcmp(header->front().e_ident, ELFMAG, SELFMAG) != 0 ||
        header->front().e_phentsize != sizeof(ElfW(Phdr))) {
        return {};
    }
    const auto segments =
        program.read<ElfW(Phdr)>(header->front().e_phnum, header->front().e_phoff);
    if (!segments) {
        return {};
    }
    std::optional<std::vector<ElfW(Dyn)>> dynamic;
    for (const auto& segment : *segments) {
        if (segment.p_type == PT_DYNAMIC) {
            dynamic =
                program.read<ElfW(Dyn)>(segment.p_filesz / sizeof(ElfW(Dyn)), segment.p_offset);
        }
    }
    if (!dynamic) {
        return {};
    }
    std::optional<std::uint64_t> strings, strings_size, runpath;
    for (const auto& entry : *dynamic) {
        if (entry.d_tag == DT_STRTAB) {
            strings = entry.d_un.d_ptr;
        } else if (entry.d_tag == DT_STRSZ) {
            strings_size = entry.d_un.d_val;
        } else if (entry.d_tag == DT_RUNPATH) {
            runpath = entry.d_un.d_val;
        }
    }
    if (!strings || !strings_size || !runpath || *runpath >= *strings_size) {
        return {};
    }
    const auto offset = file_offset(*segments, *strings, *strings_size);
    if (!offset) {
        return {};
    }
    const auto text = program.read<char>(*strings_size - *runpath, *offset + *runpath);
    if (!text) {
        return {};
    }
    std::string folder(text->data(), strnlen(text->data(), text->size()));
    if (!folder.starts_with('/') || folder.find(':') != std::string::npos) {
        return {};
    }
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.pop_back();
    }
    return folder;
}

}  // namespace accessibility
