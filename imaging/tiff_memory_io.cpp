#include "imaging/tiff_memory_io.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tessellon {

namespace {

int Silence(TIFF*, void*, const char*, const char*, va_list) { return 1; }

const std::uint8_t* Contents(const TiffMemoryFile& file) {
  return file.writing ? file.written.data() : file.readData;
}
std::uint64_t Length(const TiffMemoryFile& file) {
  return file.writing ? file.written.size() : file.size;
}

tmsize_t Read(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<TiffMemoryFile*>(handle);
  if (count <= 0 || file->position >= Length(*file)) return 0;
  std::uint64_t n =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(count), Length(*file) - file->position);
  std::memcpy(buffer, Contents(*file) + file->position, n);
  file->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t Write(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<TiffMemoryFile*>(handle);
  if (!file->writing || count < 0) return -1;
  std::uint64_t end = file->position + static_cast<std::uint64_t>(count);
  if (end > static_cast<std::uint64_t>(kMaxTiffAllocation) * 2) return -1;
  if (end > file->written.size()) file->written.resize(end);
  std::memcpy(file->written.data() + file->position, buffer, static_cast<std::size_t>(count));
  file->position = end;
  return count;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<TiffMemoryFile*>(handle);
  std::uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? Length(*file) : 0;
  std::uint64_t target = base + offset;
  if (!file->writing && target > Length(*file)) target = Length(*file);
  file->position = target;
  return target;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return Length(*static_cast<TiffMemoryFile*>(handle)); }
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

}  // namespace

TIFF* OpenTiffInMemory(TiffMemoryFile& file, const char* mode) {
  // Messages libtiff gives before a handle exists must not reach standard error.
  static std::once_flag silenced;
  std::call_once(silenced, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  file.writing = mode[0] == 'w';
  file.position = 0;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, Silence, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Silence, nullptr);
  TIFF* tiff =
      TIFFClientOpenExt("memory", mode, &file, Read, Write, Seek, Close, Size, Map, Unmap, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

}  // namespace tessellon
