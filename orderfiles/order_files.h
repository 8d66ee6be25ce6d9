#pragma once
// OrderFiles64: product and page information files of a print order through
// plain functions. Objects cross the interface as opaque handles, records as
// whole blocks (SZELProductInfo, 748 bytes; SZELPageInfo, 620 bytes).
// Callers load the library at run time and bind the functions by name, or by
// ordinal through the library's ordinal table (platform/module_loader.h).
#include "common/print_records.h"

using ZELOrderHandle = void*;

// Function types, for binding.
using PFN_InitProduct = ZELOrderHandle (*)(int new_id);
using PFN_ParseProduct = int (*)(ZELOrderHandle handle, const char16_t* path);
using PFN_SerializeProduct = int (*)(ZELOrderHandle handle, const char16_t* path);
using PFN_GetProductInfo = int (*)(ZELOrderHandle handle, SZELProductInfo* out);
using PFN_SetProductInfo = int (*)(ZELOrderHandle handle, const SZELProductInfo* info,
                                   bool keep_id);
using PFN_DestroyProduct = int (*)(ZELOrderHandle handle);
using PFN_InitPage = ZELOrderHandle (*)();
using PFN_ParsePage = int (*)(ZELOrderHandle handle, const char16_t* path);
using PFN_SerializePage = int (*)(ZELOrderHandle handle, const char16_t* path);
using PFN_GetPageInfo = int (*)(ZELOrderHandle handle, SZELPageInfo* out);
using PFN_SetPageInfo = int (*)(ZELOrderHandle handle, const SZELPageInfo* info);
using PFN_DestroyPage = int (*)(ZELOrderHandle handle);
using PFN_GeneratePageInfoFileName = int (*)(const char16_t* base, int kind, int page_no,
                                             bool last_page, char16_t* output);
using PFN_ParseProductIDFromPageFileName = int (*)(ZELOrderHandle handle, const char16_t* name,
                                                   char16_t* id_out, int* page_no, bool* last_page);
using PFN_UtilGetIPAddress = unsigned int (*)();
using PFN_UtilGetTemporaryFolder = int (*)(char16_t* output, bool create);

extern "C" {
// A new product object; with new_id not 0 it names itself with a new UUID
// text. Null when it cannot be made.
ZELOrderHandle InitProduct(int new_id);
// Reads / writes the product information file. -1004 for a null handle or a
// page handle.
int ParseProduct(ZELOrderHandle handle, const char16_t* path);
int SerializeProduct(ZELOrderHandle handle, const char16_t* path);
int GetProductInfo(ZELOrderHandle handle, SZELProductInfo* out);
int SetProductInfo(ZELOrderHandle handle, const SZELProductInfo* info, bool keep_id);
// Deletes the object (either kind); always 0.
int DestroyProduct(ZELOrderHandle handle);
ZELOrderHandle InitPage();
// Page functions: -1004 for a null handle or a product handle.
int ParsePage(ZELOrderHandle handle, const char16_t* path);
int SerializePage(ZELOrderHandle handle, const char16_t* path);
int GetPageInfo(ZELOrderHandle handle, SZELPageInfo* out);
int SetPageInfo(ZELOrderHandle handle, const SZELPageInfo* info);
int DestroyPage(ZELOrderHandle handle);
// Page file names: output of 512 characters; id_out of 64.
int GeneratePageInfoFileName(const char16_t* base, int kind, int page_no, bool last_page,
                             char16_t* output);
int ParseProductIDFromPageFileName(ZELOrderHandle handle, const char16_t* name, char16_t* id_out,
                                   int* page_no, bool* last_page);
// This computer's IPv4 address, first octet most significant: the adapter's
// on a control PC (0 when it has only the loopback address), 127.0.0.1 on
// any other computer.
unsigned int UtilGetIPAddress();
// The installation's temporary folder (1024 characters), created with its
// parents when asked and missing. 0; -1012 cannot be resolved; -1001 cannot
// be created.
int UtilGetTemporaryFolder(char16_t* output, bool create);
}
