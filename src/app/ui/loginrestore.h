// The download of a meet backed up online, run in the login window: the list of parts asked for
// with the typed member account, the parts downloaded one after another into the Temp folder,
// joined, proved to be a whole meet database, and put in place of the master after the master
// was archived. The window is then loaded again with the restored meet.
//
// The requests go through the window's own client; a failed one is the window's to show (its
// AuthErr and DownFileErr). Whatever is refused leaves the master as it was.
#pragma once

struct AppContext;
class frmLogin;

void RestoreFromCloud(frmLogin *login, AppContext &ctx);
