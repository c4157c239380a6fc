// `quorvan serve`: the search page on 127.0.0.1 until Ctrl-C.

#include <pthread.h>
#include <signal.h>

#include <ostream>
#include <thread>

#include "cli/serve/DocumentOpener.h"
#include "cli/serve/SearchServer.h"
#include "cli/serve/ServeCommand.h"

namespace quorvan::cli {

int ServeCommand(CliIo& io, const std::vector<std::string>&, const ServeOptions& options) {
  // SIGINT and SIGTERM are taken by this thread alone (sigwait below): the
  // server's threads, started after this, inherit the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);

  serve::XdgOpener opener;
  int code = kExitOk;
  {
    serve::SearchServer server(opener, io.buildGate);
    const Status bound = server.Bind(options.port);
    if (!bound.ok()) {
      io.err << "quorvan: serve: " << bound.message() << "\n";
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      return kExitFailed;
    }
    io.out << "Quorvan search page: http://127.0.0.1:" << server.port() << "/\n"
           << "Press Ctrl-C to stop.\n"
           << std::flush;
    bool served = true;
    std::thread listener([&server, &served] { served = server.Listen(); });
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    listener.join();
    if (!served) code = kExitFailed;
    io.out << "Stopped.\n" << std::flush;
  }  // a running index run is aborted and saved here
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return code;
}

}  // namespace quorvan::cli
