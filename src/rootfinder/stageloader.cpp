// The exact stage's library, opened by its full path and nothing else: the path follows from the
// program's own file, never from LD_LIBRARY_PATH, a run path or the working directory. Only a
// regular file whose headers fit in it is handed to the loader, so that a FIFO cannot hang the
// program and a truncated copy cannot fault when a page past its end is touched.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "failures.h"
#include "rootfinder_internal.h"

namespace {

using ExactStageStart = void (*)(ExactStageFailure);

ExactRootsFunction loadedRoots = nullptr;

// The stage's own arrays (C++ beside FLINT) may run out of memory too: error 7, as for the root
// finder's other arrays. The stage's C frames never see this exception, only its C++ ones.
int guardedRoots(const ExactStageCoefficient* coefficients, int degree, ExactStageRoot* roots) {
  try {
    return loadedRoots(coefficients, degree, roots);
  } catch (const std::bad_alloc&) {
    raiseRunError(kOutOfMemory);
  }
}

[[noreturn]] void refuse(const std::string& file, const std::string& reason,
                         RunErrorNumber number = kIllegalFunctionCall) {
  raiseRunError(number, file + ": " + reason);
}

// The program's own file, symlinks resolved (the kernel's record of what it executed).
std::string programFile() {
  std::vector<char> name(PATH_MAX + 1);
  const ssize_t length = readlink("/proc/self/exe", name.data(), name.size());
  if (length < 0) refuse("/proc/self/exe", std::strerror(errno));
  if (static_cast<std::size_t>(length) >= name.size()) refuse("/proc/self/exe", "name too long");
  return std::string(name.data(), static_cast<std::size_t>(length));
}

// The stage lies in lib/wurzelix beside the program's bin folder: in the build tree as installed.
std::string stagePathFor(const std::string& program) {
  const std::filesystem::path installed =
      std::filesystem::path(program).parent_path().parent_path() / "lib" / "wurzelix" / kExactStageLibrary;
  return installed.string();
}

bool readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

// Why the file is too short for what its ELF headers describe (its segments' file contents, its
// program and section header tables); empty when it is long enough, or when it is no 64-bit ELF
// file at all, which the loader refuses by itself without mapping it.
std::string shortfall(int fd, std::uint64_t size) {
  const auto tooShort = [size](std::uint64_t needed) {
    return "file too short for its headers (" + std::to_string(size) + " bytes, " +
           std::to_string(needed) + " needed)";
  };
  Elf64_Ehdr header{};
  if (size < sizeof header || !readAt(fd, &header, sizeof header, 0)) return tooShort(sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return {};
  }
  // The end of a part of `count` entries of `entry` bytes at `offset`; beyond `size` when it does
  // not fit (no overflow: the factors are 16-bit, the offset checked first).
  const auto end = [size](std::uint64_t offset, std::uint64_t count, std::uint64_t entry) {
    if (offset > size) return offset;
    return offset + count * entry;
  };
  std::uint64_t needed = end(header.e_phoff, header.e_phnum, header.e_phentsize);
  if (header.e_shoff != 0) {
    needed = std::max(needed, end(header.e_shoff, header.e_shnum, header.e_shentsize));
  }
  if (needed > size) return tooShort(needed);
  if (header.e_phentsize != sizeof(Elf64_Phdr)) return {};  // the loader refuses it
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!readAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff)) {
    return tooShort(needed);
  }
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
      return tooShort(segment.p_offset > size ? segment.p_offset : segment.p_offset + segment.p_filesz);
    }
  }
  return {};
}

// Opens `file` without waiting (a FIFO would wait for a writer) and refuses anything but a regular
// file long enough for its headers.
void checkFile(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    refuse(file, std::strerror(error), error == ENOMEM ? kOutOfMemory : kIllegalFunctionCall);
  }
  struct stat status {};
  std::string reason;
  if (fstat(fd, &status) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    reason = S_ISDIR(status.st_mode) ? "a directory, not a library" : "not a regular file";
  } else {
    reason = shortfall(fd, static_cast<std::uint64_t>(status.st_size));
  }
  close(fd);
  if (!reason.empty()) refuse(file, reason);
}

// Whether the loader failed for lack of memory. It does not say so when it cannot map a segment
// (under a tight `ulimit -v`, say), whose other cause is a file system mounted noexec.
bool outOfMemoryWhenLoading(const std::string& file, const std::string& reason) {
  if (reason.find(std::strerror(ENOMEM)) != std::string::npos ||
      reason.find("cannot allocate memory") != std::string::npos) {
    return true;
  }
  struct statvfs fileSystem {};
  return reason.find("failed to map segment") != std::string::npos &&
         statvfs(file.c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_NOEXEC) == 0;
}

// The loader's own text, without the file name it starts with.
std::string loaderReason(const std::string& file) {
  const char* text = dlerror();
  std::string reason = text != nullptr ? text : "cannot be loaded";
  if (reason.starts_with(file + ": ")) reason.erase(0, file.size() + 2);
  return reason;
}

// A stage of the program's interface version: its root function, its failures routed to the
// program's end for error 7.
ExactRootsFunction openStage(const std::string& file) {
  checkFile(file);
  // RTLD_LOCAL keeps FLINT's symbols to the stage.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const std::string reason = loaderReason(file);
    refuse(file, reason, outOfMemoryWhenLoading(file, reason) ? kOutOfMemory : kIllegalFunctionCall);
  }
  const auto* version = static_cast<const int*>(dlsym(library, kExactStageVersionSymbol));
  std::string reason;
  if (version == nullptr) {
    reason = "no interface version (" + std::string(kExactStageVersionSymbol) + ")";
  } else if (*version != kExactStageInterfaceVersion) {
    reason = "interface version " + std::to_string(*version) + ", the program needs " +
             std::to_string(kExactStageInterfaceVersion);
  }
  void* roots = dlsym(library, kExactStageSymbol);
  void* start = dlsym(library, kExactStageStartSymbol);
  if (reason.empty() && (roots == nullptr || start == nullptr)) {
    reason = "no " + std::string(roots == nullptr ? kExactStageSymbol : kExactStageStartSymbol);
  }
  if (!reason.empty()) {
    dlclose(library);
    refuse(file, reason);
  }
  reinterpret_cast<ExactStageStart>(start)(stageOutOfMemory);
  return reinterpret_cast<ExactRootsFunction>(roots);
}

}  // namespace

void stageOutOfMemory() { endWithRunError(kOutOfMemory); }

std::string exactStageFile() { return stagePathFor(programFile()); }

void loadExactStage() {
  if (loadedRoots != nullptr) return;
  try {
    loadedRoots = openStage(exactStageFile());
  } catch (const std::bad_alloc&) {
    raiseRunError(kOutOfMemory);
  }
}

ExactRootsFunction exactStageRoots() {
  loadExactStage();
  return guardedRoots;
}
