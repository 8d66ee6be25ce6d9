#include "common/rpc_binding_info.h"

#include <cstring>
#include <new>

#include "platform/rpc_binding.h"

namespace {

char16_t* Duplicate(const char16_t* s) {
  if (!s) return nullptr;
  std::size_t n = std::char_traits<char16_t>::length(s);
  auto* p = new (std::nothrow) char16_t[n + 1];
  if (!p) return nullptr;
  std::memcpy(p, s, (n + 1) * sizeof(char16_t));
  return p;
}

// Formats a text holding one "%d" (flags and width allowed, "%%" is a
// percent sign) with the value; false for any other conversion.
bool FormatIndex(const std::u16string& format, int value, std::u16string* out) {
  std::u16string r;
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c != u'%') {
      r += c;
      continue;
    }
    if (++i >= format.size()) return false;
    if (format[i] == u'%') {
      r += u'%';
      continue;
    }
    bool zero = false;
    while (i < format.size() && format[i] == u'0') {
      zero = true;
      ++i;
    }
    int width = 0;
    while (i < format.size() && format[i] >= u'0' && format[i] <= u'9' && width < 100)
      width = width * 10 + (format[i++] - u'0');
    if (i >= format.size() || format[i] != u'd' || ++conversions > 1) return false;
    std::string digits = std::to_string(value);
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
      sign = "-";
      digits.erase(0, 1);
    }
    std::string text = sign + digits;
    if (static_cast<int>(text.size()) < width)
      text = zero ? sign + std::string(width - text.size(), '0') + digits
                  : std::string(width - text.size(), ' ') + text;
    for (char ch : text) r += static_cast<char16_t>(ch);
  }
  if (conversions != 1) return false;
  *out = std::move(r);
  return true;
}

}  // namespace

CRpcBindingInfo::CRpcBindingInfo(const char16_t* protseq, const char16_t* network_address,
                                 const char16_t* endpoint, std::int32_t key, std::uint32_t user1,
                                 std::uint32_t user2)
    : m_pszProtocol(Duplicate(protseq)),
      m_pszNetworkAddress(Duplicate(network_address)),
      m_pszEndpoint(Duplicate(endpoint)),
      m_nKey(key),
      m_nUser1(user1),
      m_nUser2(user2) {}

CRpcBindingInfo::CRpcBindingInfo(const CRpcBindingInfo& other)
    : m_pszProtocol(Duplicate(other.m_pszProtocol)),
      m_pszNetworkAddress(Duplicate(other.m_pszNetworkAddress)),
      m_pszEndpoint(Duplicate(other.m_pszEndpoint)),
      m_nKey(other.m_nKey),
      m_nUser1(other.m_nUser1),
      m_nUser2(other.m_nUser2),
      m_strStringBinding(other.m_strStringBinding),
      m_strEndpointFormat(other.m_strEndpointFormat) {}

CRpcBindingInfo& CRpcBindingInfo::operator=(const CRpcBindingInfo& other) {
  if (this == &other) return *this;
  Replace(&m_pszProtocol, other.m_pszProtocol);
  Replace(&m_pszNetworkAddress, other.m_pszNetworkAddress);
  Replace(&m_pszEndpoint, other.m_pszEndpoint);
  m_nKey = other.m_nKey;
  m_nUser1 = other.m_nUser1;
  m_nUser2 = other.m_nUser2;
  m_strStringBinding = other.m_strStringBinding;
  m_strEndpointFormat = other.m_strEndpointFormat;
  return *this;
}

CRpcBindingInfo::~CRpcBindingInfo() {
  delete[] m_pszProtocol;
  delete[] m_pszNetworkAddress;
  delete[] m_pszEndpoint;
}

void CRpcBindingInfo::Replace(char16_t** field, const char16_t* value) {
  char16_t* copy = Duplicate(value);
  delete[] *field;
  *field = copy;
  m_strStringBinding.clear();
}

int CRpcBindingInfo::Clear() {
  delete[] m_pszProtocol;
  delete[] m_pszNetworkAddress;
  delete[] m_pszEndpoint;
  m_pszProtocol = m_pszNetworkAddress = m_pszEndpoint = nullptr;
  m_nKey = 0;
  m_nUser1 = m_nUser2 = 0;
  m_strStringBinding.clear();
  m_strEndpointFormat.clear();
  return 1;
}

int CRpcBindingInfo::SetProtocol(const char16_t* protseq, const char16_t* network_address) {
  if (!protseq) return 0;
  Replace(&m_pszProtocol, protseq);
  Replace(&m_pszNetworkAddress, network_address ? network_address : u"");
  return 1;
}

int CRpcBindingInfo::Set(const char16_t* protseq, const char16_t* network_address, const char16_t* endpoint) {
  if (!endpoint) return 0;
  Clear();
  if (!SetProtocol(protseq, network_address)) return 0;
  Replace(&m_pszEndpoint, endpoint);
  return GetStringBinding() != nullptr ? 1 : 0;
}

const char16_t* CRpcBindingInfo::GetStringBinding() {
  if (m_strStringBinding.empty()) {
    std::u16string composed;
    if (zel::rpc::ComposeStringBinding(nullptr, m_pszProtocol, m_pszNetworkAddress, m_pszEndpoint, nullptr,
                                       &composed) != zel::rpc::kRpcOk)
      return nullptr;
    m_strStringBinding = std::move(composed);
  }
  return m_strStringBinding.c_str();
}

int CRpcBindingInfo::FormatEndpoint(int index) {
  if (m_strEndpointFormat.empty()) return 0;
  std::u16string endpoint;
  if (!FormatIndex(m_strEndpointFormat, index, &endpoint)) return 0;
  Replace(&m_pszEndpoint, endpoint.c_str());
  if (!GetStringBinding()) return 0;
  m_nKey = index;
  return 1;
}
