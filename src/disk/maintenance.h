// How well a drive is kept: last check and defragmentation, the recycle bin's contents and
// limit, the browser cache and the temporary folder. Every call reads afresh.
#pragma once

#include <cstdint>
#include <string>

#include "frame/probe_kit.h"

namespace fnd::disk {

// DATE of the last disk check (LastScan) or defragmentation (LastOpt) of drive `letter`;
// 0.0 on the NT family or when neither record exists.
double LastScan(ProbeKit& kit, char letter);
double LastOpt(ProbeKit& kit, char letter);

// KB in the drive's RECYCLED (else RECYCLER) folder, -1 when there is neither.
std::int32_t RecycleCurrent(ProbeKit& kit, char letter);

// The recycle-bin limit of the drive in percent; 0 when deleted files bypass the bin; -1 when
// unknown (95/98/Me family without PurgeInfo).
std::int16_t RecycleMaxPct(ProbeKit& kit, char letter);

// The 95/98/Me PurgeInfo record decoded for drive `letter` (`size` bytes at `info`).
std::int16_t PurgeInfoPercent(const std::uint8_t* info, std::uint32_t size, char letter);

// KB in a folder and its subfolders, each file rounded up to whole KB.
std::uint32_t FolderSizeKB(ProbeKit& kit, const char* path);

std::int32_t IeCacheCurrent(ProbeKit& kit);
std::int32_t IeCacheMax(ProbeKit& kit);
std::int32_t TempFileUsage(ProbeKit& kit);
std::string TempPath(ProbeKit& kit);
std::string IeCachePath(ProbeKit& kit);

}  // namespace fnd::disk
