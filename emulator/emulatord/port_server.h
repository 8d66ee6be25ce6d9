#pragma once
// The emulated printer on a port: print jobs arrive on the job socket, one
// connection per job and one job at a time; commands arrive on the
// bidirectional socket beside it ("<socket>.bidi") as frames {u32 length;
// bytes}, each answered with one frame. While the control file says the
// printer is lost, both sockets are closed and every connection is cut.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "emulator/emulated_printer.h"

namespace qm_emu {

class PortServer {
 public:
  PortServer(std::shared_ptr<EmulatedPrinter> printer, std::filesystem::path job_socket);
  ~PortServer();
  PortServer(const PortServer&) = delete;
  PortServer& operator=(const PortServer&) = delete;

  // Serves until stop_fd becomes readable. Announces "listening <socket>"
  // on standard output each time the sockets open, "lost" when they close.
  // 0 on a normal stop, 1 when the sockets cannot be opened.
  int Run(int stop_fd);

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
    // Command connections, guarded by order_mutex_: the order they were
    // accepted in, and whether a frame of theirs is being taken.
    std::uint64_t seq = 0;
    int fd = -1;
    bool handling = false;
  };

  bool OpenSockets();
  void CloseSockets();
  void CutConnections();
  void Start(int fd, bool job);
  void ServeCommands(int fd, Worker* self);
  // Waits (bounded) until no command connection accepted before self has a
  // frame it has not taken: a printer takes its commands in the order they
  // were sent, also across connections.
  void WaitTurn(Worker* self);
  void SetHandling(Worker* self, bool handling);
  void ServeJob(int fd, Worker* self);
  // Waits (bounded) until the printer has taken the job bytes that had
  // reached its port when a command frame was taken, and the job's end if
  // that had come: a status reply does not overtake the job before it. A
  // job connection still to be accepted while none is open counts as
  // arrived.
  void WaitJobTaken();
  bool JobPending();
  void Reap(bool all);
  bool Track(int fd);
  void Untrack(int fd);

  std::shared_ptr<EmulatedPrinter> printer_;
  std::filesystem::path job_socket_;
  std::string bidi_socket_;
  std::atomic<int> job_listener_{-1};  // also looked at by command connections
  int bidi_listener_ = -1;
  int wake_fd_ = -1;  // eventfd: a job connection ended
  std::atomic<bool> job_active_{false};
  // The open job connection, guarded by job_mutex_: its socket (-1 while
  // none is open), the bytes read from it and those the printer has taken,
  // and a count of the job connections ended.
  std::mutex job_mutex_;
  std::condition_variable job_changed_;
  int job_fd_ = -1;
  std::uint64_t job_received_ = 0;
  std::uint64_t job_taken_ = 0;
  std::uint64_t jobs_ended_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> cut_{0};  // counts CutConnections()
  std::mutex mutex_;
  std::set<int> connections_;
  std::list<Worker> workers_;
  std::mutex order_mutex_;
  std::condition_variable order_changed_;
  std::map<std::uint64_t, Worker*> commands_;  // open command connections by seq
  std::uint64_t next_seq_ = 0;
};

}  // namespace qm_emu
