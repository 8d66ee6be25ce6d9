#pragma once
// QmNbapi: the QM-8200 driver's bidirectional library. It reaches a printer
// through the bidirectional side of its queue's port (platform/bidi_port.h):
// each open channel is one connection; NBSend and NBSendThrough write one
// command frame, NBReceive hands out the printer's reply frames in order.
//
// Results: 0 or a count on success, else one of the negative codes below.
#include <cstdint>

#include "platform/module_loader.h"

namespace qm_nbapi {

// Port kind of the functions that name a printer: the printer's queue port.
inline constexpr int kPortQueue = 1;

// Channel kinds.
inline constexpr std::uint32_t kChannelRemote = 0x10010003;
inline constexpr std::uint32_t kChannelD4 = 0x10000005;

// One entry of NBGetAvailableChannel.
struct ChannelEntry {
  std::uint32_t kind;
  std::uint32_t value;  // reserved, 0
};
static_assert(sizeof(ChannelEntry) == 8);

// Negative results.
inline constexpr int kOffline = -3;        // printer unreachable, or it hung up
inline constexpr int kMoreData = -4;       // the size asked for is in *size
inline constexpr int kBadReply = -5;       // the printer sent a frame too large
inline constexpr int kNoQueue = -6;        // no such queue, or its port has no bidirectional side
inline constexpr int kNotOpen = -7;        // the channel is not open
inline constexpr int kTimeout = -9;        // nothing came, or nothing could be sent, in time
inline constexpr int kNoResources = -13;   // the system refused a socket or memory
inline constexpr int kBadParameter = -15;  // a null pointer, an unknown kind or option, a bad size
inline constexpr int kBusy = -16;          // the printer takes no more connections
inline constexpr int kCancelled = -30;     // NBReceiveCancel or NBCloseChannel ended the wait

// Options of NBSetOption and NBGetOption (values of 4 bytes).
inline constexpr std::uint32_t kOptionSendTimeout = 1;  // ms a send may wait, default 10000

}  // namespace qm_nbapi

extern "C" {

// Counted: the last NBRelease closes every channel still open.
ZEL_EXPORT int NBInitialize();
ZEL_EXPORT int NBRelease();
// "MFG:Norvo;MDL:<model>;CLS:PRINTER;" of the queue: its length; *size is the
// bytes written with the NUL (kMoreData and the size needed when no buffer or
// too small a buffer is given).
ZEL_EXPORT int NBGetDeviceID(int port_kind, const char* printer_name, char* buffer,
                             std::uint32_t* size);
// The two channel kinds as ChannelEntry records: 2, *size 16 (kMoreData and
// the size when no buffer or too small a buffer is given). argument is unused.
ZEL_EXPORT int NBGetAvailableChannel(int port_kind, std::intptr_t argument, void* buffer,
                                     std::uint32_t* size);
// Connects to the printer of the queue (UTF-8 name): a channel handle, 1 or more.
ZEL_EXPORT int NBOpenChannel(int port_kind, const char* printer_name, std::uint32_t channel_kind);
ZEL_EXPORT int NBCloseChannel(int channel);
// One command frame: the bytes sent.
ZEL_EXPORT int NBSend(int channel, const void* data, std::uint32_t size);
ZEL_EXPORT int NBSendThrough(int channel, const void* data, std::uint32_t size);
// Waits up to timeout_ms for the next reply frame. Without a buffer, or with
// *size smaller than the reply: kMoreData and the reply's size in *size (the
// reply stays; an empty reply is used up by the question). Else the reply is
// copied: its size.
ZEL_EXPORT int NBReceive(int channel, void* buffer, std::uint32_t* size, std::uint32_t timeout_ms);
// state 1 while connected, 0 after the printer hung up; pending: reply bytes
// received and not yet taken.
ZEL_EXPORT int NBGetStatus(int channel, std::uint32_t* state, std::uint32_t* pending);
// Ends an NBReceive waiting on the channel in another thread (kCancelled).
ZEL_EXPORT int NBReceiveCancel(int channel);
ZEL_EXPORT int NBSetOption(int channel, std::uint32_t option, std::uint32_t value);
ZEL_EXPORT int NBGetOption(int channel, std::uint32_t option, void* buffer, std::uint32_t* size);

}  // extern "C"
