#pragma once
// Comparison of two job descriptions of the render module (the 224-byte
// layout with 8-byte pointers), as the despooler asks for it.

// 3 when the fields that matter are equal, 2 when they differ, 999 when a
// pointer is null.
unsigned CompareJobDescriptions(const void* first, const void* second);
