// What the terminal backend reads: the terminal's bytes in the locale's set through the key decoder,
// a lone Esc completed by silence, news from the signal handlers; or a stream's bytes as character
// keys. Descriptors keep the flags they came with: a non-blocking one is waited on with poll.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "terminal_backend.h"
#include "terminal_signals.h"

namespace {

constexpr int kEscWaitMs = 25;  // a lone Esc is the Esc key after this much silence

bool collectStreamKeys(std::vector<Key>& keys) {
  while (!backend.inputEnded) {
    char buffer[kReadChunk];
    const ssize_t got = read(kInput, buffer, sizeof buffer);
    if (got > 0) {
      std::string& pending = backend.streamBytes;
      pending += utf8FromSet(std::string_view(buffer, static_cast<std::size_t>(got)), backend.charset);
      pending.erase(0, decodeStreamBytes(pending, false, keys));
      if (!keys.empty()) return true;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // a non-blocking descriptor with nothing in it yet: wait for a byte or the end
      pollfd p{kInput, POLLIN, 0};
      if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      backend.inputEnded = true;
    } else {
      backend.inputEnded = true;
      decodeStreamBytes(backend.streamBytes, true, keys);
      backend.streamBytes.clear();
    }
  }
  return !keys.empty();
}

}  // namespace

void takeKeysTypedAhead() {
  if (!restore.haveTermios) return;
  int queued = 0;
  if (ioctl(kInput, FIONREAD, &queued) != 0 || queued <= 0) return;
  std::string bytes(static_cast<std::size_t>(queued), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(kInput, bytes.data() + got, bytes.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the rest is read as usual (a non-blocking descriptor, the terminal gone)
    }
  }
  bytes.resize(got);
  if ((restore.saved.c_iflag & ICRNL) != 0) std::replace(bytes.begin(), bytes.end(), '\n', '\r');
  decodeKeys(backend.decoder, utf8FromSet(bytes, backend.charset), backend.typedBeforeStart);
}

Arrival collectTerminalKeys(std::vector<Key>& keys) {
  if (backend.inputEnded) return Arrival::Ended;
  for (;;) {
    if (restore.resized || restore.resumed) return Arrival::News;
    pollfd fds[2] = {{kInput, POLLIN, 0}, {restore.wakeRead, POLLIN, 0}};
    const nfds_t count = restore.wakeRead >= 0 ? 2 : 1;
    // A string without its end waits for it; anything else incomplete is complete after silence.
    const int ready = poll(fds, count, decoderAwaitsSilence(backend.decoder) ? kEscWaitMs : -1);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      backend.inputEnded = true;
      return Arrival::Ended;
    }
    if (ready == 0) {
      decodeQuiet(backend.decoder, keys);
      if (!keys.empty()) return Arrival::Keys;
      continue;
    }
    if (count == 2 && (fds[1].revents & POLLIN)) {
      if (restore.resized || restore.resumed) return Arrival::News;
      char drain[64];
      while (read(restore.wakeRead, drain, sizeof drain) > 0) {
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char buffer[kReadChunk];
      const ssize_t got = read(kInput, buffer, sizeof buffer);
      if (got > 0) {
        char utf8[3 * kReadChunk];
        const std::size_t length =
            utf8FromSet(std::string_view(buffer, static_cast<std::size_t>(got)), backend.charset, utf8);
        decodeKeys(backend.decoder, std::string_view(utf8, length), keys);
        if (!keys.empty()) return Arrival::Keys;
      } else if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        continue;
      } else {
        backend.inputEnded = true;  // end of file, or the terminal is gone (EIO)
        backend.decoder = KeyDecoder{};
        return Arrival::Ended;
      }
    }
  }
}

bool readTerminalKeys(std::vector<Key>& keys) {
  backend.bellSentForBatch = false;  // a new batch of keys may ring once more
  if (!backend.ttyInput) return collectStreamKeys(keys);
  if (!backend.typedBeforeStart.empty()) {
    keys.insert(keys.end(), backend.typedBeforeStart.begin(), backend.typedBeforeStart.end());
    backend.typedBeforeStart.clear();
    return true;
  }
  for (;;) {
    switch (collectTerminalKeys(keys)) {
      case Arrival::Keys:
        return true;
      case Arrival::Ended:
        return false;
      case Arrival::News:
        presentTerminalScreen();  // a resize or a return from a stop: everything again
        break;
    }
  }
}

void discardTerminalInput() {
  if (!backend.ttyInput) return;
  tcflush(kInput, TCIFLUSH);
  backend.typedBeforeStart.clear();
  discardHeldKey(backend.decoder);
}

bool waitForAnyTerminalKey() {
  presentTerminalScreen();
  if (!backend.ttyInput) return false;
  for (;;) {
    backend.promptKeys.clear();
    if (!readTerminalKeys(backend.promptKeys)) return false;
    if (!backend.promptKeys.empty()) return true;
  }
}
