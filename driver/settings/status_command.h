#pragma once
// The registration of a driver helper program in the browser's low-rights
// elevation policy (kind 1 the pre-print program, 2 the status program):
// 1 when done or nothing is to be done, 0 on failure.

class CData;

int DrvPrinterEventRegisterElevation(CData* settings, int kind);
