#include "entries/bibs.h"
#include "meetdb/session.h"
