#pragma once
// The producer's side of a job spooled with preview asked for:
//   spoolharness <printer> preview <description>
// The description is "key = value" lines ("#" starts a comment):
//   document = <job description> <grouping> [<flags>]
// one a document, in order: a render job description (its pages page files,
// "file" or "chain" forms) whose page files the preview reads, the
// document's grouping value (G > 0: G page files make one preview page;
// G < 0: each page file makes -G) and the document block's flags word
// (bit 0: join adjacent pages).
//   limit = <seconds>   how long the producer waits for the answer (600)
// Prints "job <id>", then "request <n>" once the host answered.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::spoolharness {

class SpoolHarness;

struct PreviewDocument {
  std::vector<std::filesystem::path> pages;  // the page files
  std::int32_t grouping = 1;
  std::uint32_t flags = 0;
};

struct PreviewDescription {
  std::vector<PreviewDocument> documents;
  std::uint32_t limit_seconds = 600;
};

// False with the line and reason in *error; the documents' page files are
// written as their descriptions ask.
bool ReadPreviewDescription(const std::filesystem::path& file, PreviewDescription* out, std::string* error);

// The verb: the job begun with the preview request in its record (the
// driver starts the preview host at STARTDOCPOST), the control, document
// and page blocks published one by one, the job marked complete; then the
// host's request awaited, status 3 written, the job ended on request 1 and
// deleted on 2 or -1. The program's exit code.
int RunPreviewVerb(SpoolHarness& harness, const std::filesystem::path& description);

}  // namespace zel::spoolharness
