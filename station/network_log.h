#pragma once
// The network log written when a control PC is lost: the day's file
// "ZEL-NET_YYYYMMDD.nlog" in the log folder gets the local time and the TCP
// connection table of this computer.
#include <string>
#include <string_view>

// Best effort: nothing is written without a log folder. Answers 0 or the
// failure that stopped the write.
int WriteNetworkLog();

// The connection table in the form of "netstat -n" from the text of
// /proc/net/tcp (v6 false) or /proc/net/tcp6 (v6 true): one line per
// connection; lines that cannot be read are left out.
std::string FormatTcpTable(std::string_view proc_text, bool v6);
