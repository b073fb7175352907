// What makes a file the user's beyond its bytes: its mode, owner and group, extended attributes
// (the host's own user.DOSATTRIB among them) and ACL. A file that takes another's place is
// given all of them, so that nothing of the file changes but its bytes.
#pragma once

#include <string>

#include <sys/stat.h>

namespace disks {

// Gives the file open as `to` (this program's own, open for writing) the mode, owner, group,
// extended attributes and ACL of the file open as `from` (any descriptor of it, O_PATH too),
// whose status is `status`; what `to` has that `from` lacks (an ACL inherited from its folder)
// is taken away. False when one of them cannot be given or read, errno then saying why and
// `what` naming it ("owner and group", "extended attribute user.x", "ACL", "mode").
bool give_identity(int from, const struct stat& status, int to, std::string& what);

} // namespace disks
