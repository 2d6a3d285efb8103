/*
 * Reads the verdict once, at construction; the error text still belongs to the reply, which must
 * outlive it.
 */
#include "ReplyVerdict.h"

#include <cstring>

#include "ResponseBlockManager.h"

ReplyVerdict::ReplyVerdict(ResponseBlockManager& reply) {
    const char* success = reply.GetValue("success", false);
    if (success == nullptr) return;
    fAnswered = true;
    fDone = strcmp(success, "OK") == 0;
    if (!fDone) fErrorMessage = reply.GetValue("errmsg", false);
}
