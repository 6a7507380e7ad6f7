// The log sink, the OpenGL report and the fatal pause.
#pragma once

// Where log messages go. Both functions receive the sink's user pointer.
typedef struct LogSink {
    void (*text)(void *user, const char *text);
    void (*integer)(void *user, int value);
    void *user;
} LogSink;

// Installs a sink (tests record with it); null restores the default sink,
// which discards everything unless the environment variable MOK_LOG is set,
// in which case it writes every message to standard error.
void log_set_sink(const LogSink *sink);
// Send one message piece to the sink; a null text arrives as an empty one.
void log_text(const char *text);
void log_int(int value);
// Writes the window size and the GL set-up to the log (called by eng_init).
void eng_report_gl(void);
// Logs the message and " (PRESS ENTER)", writes both to standard error too
// (unless the sink already did), then waits for one byte of standard input
// (or its end, or a quit request). When standard input is not a terminal the
// message ends with a line feed instead and nothing is waited for.
void eng_fatal_pause(const char *message);
