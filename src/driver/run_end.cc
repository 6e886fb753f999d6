#include "driver/run_end.h"

#include "driver/messages.h"
#include "platform/platform.h"
#include "support/stream.h"

int finish_run(void) {
  if (close_all_file_streams() < 0) {
    print_write_failed();
    exit_run(-1);
  }
  print_finished();
  return 0;
}

void fail_run(void) {
  close_all_file_streams();
  exit_run(-1);
}

// A console that could not be written is said on the other one, where it
// can be, and the run has failed: its user was not told what happened.
void exit_run(int status) {
  flush_all_streams();
  if (stream_console_failed(stream_stdout())) {
    print_message(MSG_STDOUT_FAILED);
    status = -1;
  }
  if (stream_console_failed(stream_stderr())) {
    print_message(MSG_STDERR_FAILED);
    flush_all_streams();
    status = -1;
  }
  platform_exit(status);
}
