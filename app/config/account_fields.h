// The storage account as the user gives it (the four fields of the window or of
// the settings file): whether a request may go out with it, and handing it to a
// client. The window reads its fields afresh for every command, and the
// command-line tool reads the settings file, so both judge the account the same
// way here.
//
// Plain functions without state; callable from any thread on values the caller
// owns.

#ifndef TESSELLON_APP_CONFIG_ACCOUNT_FIELDS_H_
#define TESSELLON_APP_CONFIG_ACCOUNT_FIELDS_H_

#include <optional>
#include <vector>

#include "app/config/settings_file.h"
#include "storage/qiniu_client.h"

namespace tessellon {

// The account's fields a request needs.
enum class AccountField { kId, kSecret, kBucket };

// The fields a request cannot go without that `account` leaves empty, in the
// fields' order (app/present/config_text.h words them). Bucket counts only
// when `needBucket` (a management token needs no bucket). The site is never
// required. Empty when nothing is missing. A field of blanks counts as filled:
// the service judges it.
std::vector<AccountField> MissingAccountFields(const Settings& account, bool needBucket = true);

// The first of the account's keys (ID, then Secret) holding a character no key
// holds, or nothing. The service's keys are letters, digits, "-" and "_" only,
// so a file's path or link that a paste put into a key's field is caught
// before it is used or saved. Empty fields pass (MissingAccountFields names
// them). The bucket is left to the service, as the settings file may name one
// in code page 936.
std::optional<AccountField> FieldAKeyCannotHold(const Settings& account);

// Hands `account`'s access key, secret key and bucket to `client`, keeping its
// hosts and connection options as they are.
void UseAccount(QiniuClient& client, const Settings& account);

}  // namespace tessellon

#endif  // TESSELLON_APP_CONFIG_ACCOUNT_FIELDS_H_
