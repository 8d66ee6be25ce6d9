#pragma once
// Packs files and folders into zip archives and unpacks them through the
// outside archive engine (a console archiver with 7-Zip's command syntax),
// started with an argument vector and waited for.
#include <optional>
#include <string>
#include <vector>

// One run of the archive engine: its arguments, the text the trace shows
// (secrets masked) and what goes to its standard input.
struct ZELArchiveCommand {
  std::vector<std::string> args;
  std::string display;
  std::string input;

  void Add(const std::string& piece);                // a switch or command letter
  void AddQuoted(const std::string& prefix, const std::string& value);  // a path
  void ShowOnly(const std::string& text);            // in the trace only
};

class CZELDataArchiver {
 public:
  CZELDataArchiver() = default;
  virtual ~CZELDataArchiver();

  // Adds the target (file or folder) to the zip archive.
  virtual int Archive(const std::u16string& in_strArchiveDataFilePath,
                      const std::u16string& in_strTargetPath);
  // Unpacks with full paths into the folder; the password reaches the engine
  // on its standard input, never on its command line.
  virtual int Extract(const std::u16string& in_strArchiveDataFilePath,
                      const std::u16string& in_strExtractFolder, const std::u16string& in_strPassword);
  virtual int Extract(const std::u16string& in_strArchiveDataFilePath,
                      const std::u16string& in_strExtractFolder);
  // The engine's full path: module ID 99 of the controller side.
  virtual int GetArchiveEnginePath(std::u16string& out_strPath);
  // Runs the engine in a session of its own and waits for its end. 0 only
  // when the engine ended with exit code 0.
  virtual int ExecuteCommandLine(const ZELArchiveCommand& in_command);

 protected:
  // The engine's path, or the code `missing` thrown when there is none.
  std::string ResolveEngine(int missing);
  // Full path of a module of the installation.
  static int ModuleFullPath(int side, unsigned module_id, std::u16string& out_strPath);
  // The engine's zip-adding command, before its switches and names.
  static ZELArchiveCommand ZipAddCommand(const std::string& engine);
  int DoExtract(const std::u16string& archive, const std::u16string& folder,
                const std::u16string* password);
};
