#include "zor/ZOR.h"

#include <new>

#include "platform/msgbox.h"
#include "zor/SharedDLGData.h"
#include "zor/condcheck.h"

namespace zor {

std::string ConditionCheckWord;
std::string ConditionFieldWord;
std::string ConditionOperatorText;
std::string ConditionValueText;
int32_t ConditionLink = 0;

ConditionStore AddOptionCondition() {
  condition cond{};
  cond.LinkNext = ConditionLink;
  cond.CheckType = CheckTypeOfWord(ConditionCheckWord);
  if (cond.CheckType >= 4 && cond.CheckType <= 7) cond.VarName = ConditionFieldWord;
  cond.FieldNumber = FieldNumberOfWord(ConditionFieldWord);
  cond.Operator = OperatorOfText(ConditionOperatorText);
  cond.Value = ConditionValueText;
  cond.SSLText = ConditionToSSL(cond);

  dlgnode* node = RecordAt(CurrentDialog.Nodes, CurrentDialog.NodeCount);
  option* opt = node ? RecordAt(node->Options, node->OptionCount) : nullptr;
  if (!opt) return ConditionStore::NoOption;
  if (opt->ConditionCount < 0 || opt->ConditionCount >= MaxConditions) return ConditionStore::TableFull;
  try {
    AppendRecord(opt->Conditions, opt->ConditionCount, NewRecord<condition>(cond));
  } catch (const std::bad_alloc&) {
    platform::ShowMessageBox("ALLOC ERROR!!!!", "Error", platform::MsgIcon::Error, platform::MsgButtons::Ok);
    return ConditionStore::Failed;
  }
  return ConditionStore::Stored;
}

}  // namespace zor
