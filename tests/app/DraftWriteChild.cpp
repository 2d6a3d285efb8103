// Writes the drafts 0 to count - 1 of the user "child" into a folder, one after the other, as
// fast as it can; the draft store test kills it part way. Draft i has the subject "draft i" and
// a text of ChildDraftText(i). Usage: draft_write_child FOLDER COUNT
#include "DraftWriteChild.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DraftStore.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FOLDER COUNT\n", argv[0]);
        return 2;
    }
    DraftStore store(argv[1]);
    const int count = atoi(argv[2]);
    for (int i = 0; i < count; i++) {
        Draft draft;
        draft.subject = "draft " + std::to_string(i);
        draft.text = ChildDraftText(i);
        draft.options.moodId = std::to_string(i);
        if (store.Write("child", draft) != B_OK) return 1;
    }
    return 0;
}
