/*
 * Maps a send's result code to one sentence: listed codes by exact match first, then by range, so
 * every int32 gets a non-empty text.
 */
#include "status/result_meaning.h"

const char* ResultMeaning(int32_t result) {
  switch (result) {
    case -13: return "delivered: the back end took the job (no reply asked for)";
    case 0: return "delivered: the back end took the job and its reply was stored";
    case -11: return "delivered: sent, reply not read";
    case 210061: return "connection refused: nothing listens at that host and port";
    case 210060: return "connection timed out: the host does not answer";
    case 210065: return "host unreachable";
    case 210051: return "network unreachable";
    case 210054: return "the back end reset the connection";
    case -3: return "the host name in the table did not resolve";
    case -1: return "the host:port text is too long";
    case -5: return "the job file was not there";
    case -6: return "the job file could not be opened";
    case -7: return "the request was not sent whole (connection broke or send time-out)";
    case -8: return "no complete reply header (closed or time-out)";
    case -9: return "the reply was cut short";
    default: break;
  }
  // Unlisted codes from 200001 to 299999, such as 210111, read as a connection failure; exactly
  // 200000 and 300000 fall to the next rule.
  if (result > 200000 && result < 300000) return "connection failed (200000 + socket error)";
  // Any other positive code is the back end's own status; a negative code not listed above, such
  // as -2, is a client library failure.
  if (result > 0) return "the back end refused the job with its own status";
  return "the client library failed";
}
