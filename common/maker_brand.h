#pragma once
// The maker-branded edition's mark in the installer's registry key.

// True when the installer key's "NORVO" value can be read and its first
// character is not NUL; read anew at each call.
bool ZELUtilIsMakerBrand();
