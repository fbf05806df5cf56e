// The exact stage's library, opened by its full path and nothing else: the path follows from the
// program's own file, never from LD_LIBRARY_PATH, a run path or the working directory. The file is
// opened once, through folders opened one by one below the one it shares with the program, and
// everything is checked through those descriptors: the owner and the write permissions of the file
// and its folders (no one may write them who could not also change the program itself), a regular
// file whose headers fit in it (a FIFO cannot hang the program, a truncated copy cannot fault when a
// page past its end is touched). The loader then maps that same open file, so that nothing renamed
// in between is loaded instead.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  return installed.lexically_normal().string();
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

// A descriptor closed when it goes out of scope.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd, other.fd);
    return *this;
  }
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Who besides root and the user running the program may write a file or folder: its owner when that
// is someone else, its group when it may write it, everyone when others may. A folder whose sticky
// bit keeps them from renaming and removing what others own counts for its owner alone (what lies in
// it is checked for its own owner).
struct Writers {
  bool everyone = false;
  std::vector<gid_t> groups;
  std::vector<uid_t> owners;
};

template <typename Id>
bool holds(const std::vector<Id>& ids, Id id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void addWriters(Writers& writers, const struct stat& status) {
  const uid_t user = geteuid();
  if (status.st_uid != 0 && status.st_uid != user && !holds(writers.owners, status.st_uid)) {
    writers.owners.push_back(status.st_uid);
  }
  if (S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0) return;
  if ((status.st_mode & S_IWGRP) != 0 && !holds(writers.groups, status.st_gid)) writers.groups.push_back(status.st_gid);
  if ((status.st_mode & S_IWOTH) != 0) writers.everyone = true;
}

// Why a file or folder of the stage's may have been written by someone who could not also have
// changed the program itself (`program`: who may write its file and its own folders): refusing the
// stage to one who may replace the program protects nothing. Empty when it can be trusted.
std::string untrusted(const struct stat& status, const Writers& program) {
  if (program.everyone) return {};
  Writers own;
  addWriters(own, status);
  if (!own.owners.empty() && !holds(program.owners, own.owners.front())) {
    return "owned by uid " + std::to_string(status.st_uid) + ", neither root nor the user running the program (uid " +
           std::to_string(geteuid()) + "), nor the owner of the program or of one of its folders";
  }
  const bool otherGroup = !own.groups.empty() && !holds(program.groups, own.groups.front());
  if (!own.everyone && !otherGroup) return {};
  const std::string what = S_ISDIR(status.st_mode) ? "a folder writable by its group or others"
                                                   : "writable by its group or others";
  const std::string who = own.everyone ? "by every user" : "by group " + std::to_string(status.st_gid);
  return what + " (" + who + "), though the program and its folders are not";
}

// The folder both paths lie in, the longer of the two being `file`'s own folder at most.
std::filesystem::path sharedFolder(const std::filesystem::path& file, const std::filesystem::path& program) {
  const std::filesystem::path fileFolder = file.parent_path();
  const std::filesystem::path programFolder = program.parent_path();
  std::filesystem::path shared;
  auto a = fileFolder.begin();
  auto b = programFolder.begin();
  for (; a != fileFolder.end() && b != programFolder.end() && *a == *b; ++a, ++b) shared /= *a;
  return shared;
}

// Who may write the program itself: its file (the one the kernel started) and its folders below the
// one it shares with the stage. What cannot be looked at widens nothing.
Writers programWriters(const std::filesystem::path& program, const std::filesystem::path& shared) {
  Writers writers;
  struct stat status {};
  if (stat("/proc/self/exe", &status) == 0) addWriters(writers, status);
  Descriptor current(open(shared.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const auto& name : program.parent_path().lexically_relative(shared)) {
    if (current.fd < 0) break;
    if (name.empty() || name == ".") continue;
    Descriptor next(openat(current.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd >= 0 && fstat(next.fd, &status) == 0) addWriters(writers, status);
    current = std::move(next);
  }
  return writers;
}

// Opens the stage without waiting (a FIFO would wait for a writer) and without following a link:
// first the folder it shares with the program, then each folder below it by name within the one
// above, then the file within its own folder, each checked for its owner and permissions. Refuses
// anything but a regular file long enough for its headers. The descriptor is the one to load.
Descriptor openCheckedStage(const std::string& file, const std::string& program) {
  const std::filesystem::path path(file);
  std::filesystem::path folder = sharedFolder(path, program);
  const auto refuseErrno = [](const std::string& what) {
    const int error = errno;
    refuse(what, std::strerror(error), error == ENOMEM ? kOutOfMemory : kIllegalFunctionCall);
  };
  const Writers programSide = programWriters(program, folder);
  Descriptor current(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (current.fd < 0) refuseErrno(folder.string());
  const auto check = [&programSide](const Descriptor& opened, const std::string& what) {
    struct stat status {};
    if (fstat(opened.fd, &status) != 0) refuse(what, std::strerror(errno));
    if (const std::string reason = untrusted(status, programSide); !reason.empty()) refuse(what, reason);
    return status;
  };
  check(current, folder.string());
  const std::filesystem::path below = path.parent_path().lexically_relative(folder);
  for (const auto& name : below) {
    if (name.empty() || name == ".") continue;
    folder /= name;
    Descriptor next(openat(current.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) refuseErrno(errno == ENOENT ? file : folder.string());  // a missing folder: no stage
    check(next, folder.string());
    current = std::move(next);
  }
  Descriptor stage(openat(current.fd, path.filename().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (stage.fd < 0) {
    if (errno == ELOOP) refuse(file, "a symbolic link, not a library");
    refuseErrno(file);
  }
  struct stat status {};
  if (fstat(stage.fd, &status) != 0) refuse(file, std::strerror(errno));
  if (!S_ISREG(status.st_mode)) refuse(file, S_ISDIR(status.st_mode) ? "a directory, not a library" : "not a regular file");
  if (const std::string reason = untrusted(status, programSide); !reason.empty()) refuse(file, reason);
  if (const std::string reason = shortfall(stage.fd, static_cast<std::uint64_t>(status.st_size)); !reason.empty()) {
    refuse(file, reason);
  }
  return stage;
}

// More address space than the stage and the libraries it loads take together (about 21 MB).
constexpr std::size_t kLoadingSpan = std::size_t{64} << 20;

// Whether the loader failed for lack of memory: it says so, or it could not map a segment and the
// program cannot map the loading span itself either (a limit on the address space, or memory
// committed to the last page). A segment the kernel refuses to map as it is described (a damaged
// header) leaves that span free: a stage that cannot be loaded, not a lack of memory.
bool outOfMemoryWhenLoading(const std::string& reason) {
  if (reason.find(std::strerror(ENOMEM)) != std::string::npos) return true;
  if (reason.find("failed to map segment") == std::string::npos &&
      reason.find("cannot map zero-fill pages") == std::string::npos) {
    return false;
  }
  void* span = mmap(nullptr, kLoadingSpan, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (span == MAP_FAILED) return errno == ENOMEM;
  munmap(span, kLoadingSpan);
  return false;
}

// The loader's own text, without the name it was given that it starts with.
std::string loaderReason(const std::string& name) {
  const char* text = dlerror();
  std::string reason = text != nullptr ? text : "cannot be loaded";
  if (reason.starts_with(name + ": ")) reason.erase(0, name.size() + 2);
  return reason;
}

// A stage of the program's interface version: its root function, its failures routed to the
// program's end for error 7.
ExactRootsFunction openStage(const std::string& file, const std::string& program) {
  const Descriptor stage = openCheckedStage(file, program);
  // The open file itself, not its name again. RTLD_LOCAL keeps FLINT's symbols to the stage.
  const std::string name = "/proc/self/fd/" + std::to_string(stage.fd);
  // Where /proc is not mounted (or is not the kernel's) the name leads nowhere, or elsewhere: say
  // so, rather than the loader's word that the stage cannot be opened.
  struct stat opened {};
  struct stat named {};
  if (fstat(stage.fd, &opened) != 0) refuse(file, std::strerror(errno));
  if (stat(name.c_str(), &named) != 0) {
    const int error = errno;
    refuse(file, name + ": " + std::strerror(error) + " (the stage is loaded through /proc, which cannot be used here)",
           error == ENOMEM ? kOutOfMemory : kIllegalFunctionCall);
  }
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
    refuse(file, name + ": not the file opened (the stage is loaded through /proc, which is not the system's here)");
  }
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const std::string reason = loaderReason(name);
    refuse(file, reason, outOfMemoryWhenLoading(reason) ? kOutOfMemory : kIllegalFunctionCall);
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

void loadExactStage() {
  if (loadedRoots != nullptr) return;
  try {
    const std::string program = programFile();
    loadedRoots = openStage(stagePathFor(program), program);
  } catch (const std::bad_alloc&) {
    raiseRunError(kOutOfMemory);
  }
}

ExactRootsFunction exactStageRoots() {
  loadExactStage();
  return guardedRoots;
}
