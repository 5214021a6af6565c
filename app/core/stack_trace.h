#pragma once

#include <QString>

// The calling thread's stack, one frame per line, from the platform's backtrace facility.
QString currentStackTrace();
