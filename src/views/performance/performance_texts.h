// Fixed texts of the Performance page that the string table does not carry.
#pragma once

namespace perf_text {

inline constexpr wchar_t kUtilisation[] = L"% 利用率";
inline constexpr wchar_t kLogicalProcessors[] = L"逻辑处理器";
inline constexpr wchar_t kMemoryUsage[] = L"内存使用量";
inline constexpr wchar_t kActiveTime[] = L"活动时间";
inline constexpr wchar_t kThroughput[] = L"吞吐量";
inline constexpr wchar_t kDiskTransferRate[] = L"磁盘传输速率";
inline constexpr wchar_t kMemoryComposition[] = L"内存组合";
inline constexpr wchar_t kHideGraphs[] = L"隐藏图表";
inline constexpr wchar_t kFullScale[] = L"100%";

// The order must match the SetValue indices in RefreshCpuStatistics and ShowClock: speed is 1,
// uptime is 5. Item 6, the processor description, comes after these six.
inline constexpr const wchar_t* kCpuItems[] = {L"利用率", L"速度", L"进程", L"线程", L"句柄", L"正常运行时间"};
// Same order as the indices in RefreshMemoryStatistics; the cached figure at 3 is standby plus
// modified memory.
inline constexpr const wchar_t* kMemoryItems[] = {L"使用中", L"可用", L"已提交", L"已缓存", L"页面缓冲池", L"非页面缓冲池"};
// ShowDisks fills these by position, 0 to 3, so reordering the labels alone would put read speed
// under another name.
inline constexpr const wchar_t* kDiskItems[] = {L"活动时间", L"平均响应时间", L"读取速度", L"写入速度"};
// Parallel to kDiskItems: entry 1, in ms, belongs to the response time.
inline constexpr const wchar_t* kDiskInitialValues[] = {L"0%", L"0.0 ms", L"0.0 KB/s", L"0.0 KB/s"};
// ShowAdapters writes the send rate to value 0 and the receive rate to value 2, not 1.
inline constexpr const wchar_t* kAdapterSend = L"发送";
inline constexpr const wchar_t* kAdapterReceive = L"接收";

}  // namespace perf_text
