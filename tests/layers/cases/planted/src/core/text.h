#include "meetdb/session.h"
#include <QString>
