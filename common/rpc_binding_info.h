#pragma once
// Description of one RPC endpoint: protocol sequence, network address,
// endpoint, a client key and two owner values, and the string binding
// composed from them.
#include <cstdint>
#include <string>

class CRpcBindingInfo {
 public:
  CRpcBindingInfo() = default;
  CRpcBindingInfo(const char16_t* protseq, const char16_t* network_address, const char16_t* endpoint,
                  std::int32_t key, std::uint32_t user1, std::uint32_t user2);
  CRpcBindingInfo(const CRpcBindingInfo& other);
  CRpcBindingInfo& operator=(const CRpcBindingInfo& other);
  virtual ~CRpcBindingInfo();

  // Frees the strings, zeroes key and owner values, empties the binding and format; 1.
  int Clear();
  // 0 for a null protocol sequence; else stores both (null address: empty) and 1.
  int SetProtocol(const char16_t* protseq, const char16_t* network_address);
  // 0 for a null endpoint; else clears, stores all three and answers whether
  // a string binding can be composed.
  int Set(const char16_t* protseq, const char16_t* network_address, const char16_t* endpoint);
  // The string binding, composed when still empty; null when that fails.
  const char16_t* GetStringBinding();
  // Formats the endpoint format with the index as endpoint and the index as
  // key; 0 when there is no format or the binding cannot be composed.
  int FormatEndpoint(int index);

  void SetEndpointFormat(const char16_t* format) { m_strEndpointFormat = format ? format : u""; }
  const std::u16string& GetEndpointFormat() const { return m_strEndpointFormat; }
  const char16_t* GetProtocol() const { return m_pszProtocol; }
  const char16_t* GetNetworkAddress() const { return m_pszNetworkAddress; }
  const char16_t* GetEndpoint() const { return m_pszEndpoint; }
  std::int32_t GetKey() const { return m_nKey; }
  void SetKey(std::int32_t key) { m_nKey = key; }
  std::uint32_t GetUserValue1() const { return m_nUser1; }
  std::uint32_t GetUserValue2() const { return m_nUser2; }
  void SetUserValue1(std::uint32_t v) { m_nUser1 = v; }
  void SetUserValue2(std::uint32_t v) { m_nUser2 = v; }

 private:
  void Replace(char16_t** field, const char16_t* value);

  char16_t* m_pszProtocol = nullptr;
  char16_t* m_pszNetworkAddress = nullptr;
  char16_t* m_pszEndpoint = nullptr;
  std::int32_t m_nKey = 0;
  std::uint32_t m_nUser1 = 0;
  std::uint32_t m_nUser2 = 0;
  std::u16string m_strStringBinding;
  std::u16string m_strEndpointFormat;
};
