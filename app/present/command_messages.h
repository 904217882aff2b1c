// The texts the commands write to the output box and the status bar (UTF-8).

#ifndef TESSELLON_APP_PRESENT_COMMAND_MESSAGES_H_
#define TESSELLON_APP_PRESENT_COMMAND_MESSAGES_H_

// The heading of an operation notice in the output box. A macro, so that each
// notice below is one literal joined at compile time and stays a char array.
#define TESSELLON_NOTICE_HEADING "\r\n========= 操作信息 ===========\r\n*"

namespace tessellon::messages {

inline constexpr char kNoticeHeading[] = TESSELLON_NOTICE_HEADING;

// Emptying the working folder: the notice appended to the output box.
inline constexpr char kResetNotice[] =
    TESSELLON_NOTICE_HEADING "清空临时文件夹,如需修改图片尺寸,请重新加载。。。\r\n";

inline constexpr char kPictureInfo[] = "\r\n========= 图片信息 ===========\r\n图片宽度:";
// The size lines after a drop (the width's caption ends kPictureInfo) and a resize.
inline constexpr char kWidthCaption[] = "\r\n图片宽度:";
inline constexpr char kHeightCaption[] = "\r\n图片高度：";
inline constexpr char kNoSlicingNeeded[] = "图片高度小于500，无需切片";
// Several pictures dropped at once: kSeveralPicturesBefore, their count,
// kSeveralPicturesAfter, then the names (the first kQueuedNamedAtMost,
// kMoreNotNamed after them when there are more) joined by kKeySeparator.
inline constexpr char kSeveralPicturesBefore[] = TESSELLON_NOTICE_HEADING "共 ";
inline constexpr char kSeveralPicturesAfter[] = " 张图片，上传时依次发布：";
inline constexpr int kQueuedNamedAtMost = 10;
inline constexpr char kUnusableFileName[] =
    TESSELLON_NOTICE_HEADING "文件路径中含有无法处理的字符，请改名或换个文件夹后再拖入：";
// A picture whose data is cut short or corrupt, or too small for the size its
// header declares: alone (the command line), and in the drop's, the resize's
// and the upload's notices.
inline constexpr char kPictureDamaged[] = "图片文件不完整或已损坏";
inline constexpr char kDamagedOnDrop[] =
    TESSELLON_NOTICE_HEADING "图片文件不完整或已损坏，不能使用：";
// A file refused by a drop, an open, a paste or a hand-over, the picture before
// it kept: its name follows.
inline constexpr char kNotAPictureOnDrop[] =
    TESSELLON_NOTICE_HEADING "不是可以识别的图片，没有加载：";
inline constexpr char kUnreadableOnDrop[] = TESSELLON_NOTICE_HEADING "无法读取文件，没有加载：";
inline constexpr char kMissingOnDrop[] = TESSELLON_NOTICE_HEADING "文件不存在，没有加载：";
inline constexpr char kNotAFileOnDrop[] = TESSELLON_NOTICE_HEADING "不是文件，没有加载：";
inline constexpr char kFileTooLarge[] =
    TESSELLON_NOTICE_HEADING "文件太大（超过1GB），不能作为图片加载：";
// Pasting: a copied picture that could not be kept as a file, and a clipboard
// holding neither a picture nor a file.
inline constexpr char kPasteWriteFailed[] =
    TESSELLON_NOTICE_HEADING "无法把粘贴的图片写入临时文件夹，图片没有加载：";
inline constexpr char kNothingToPaste[] = "剪贴板里没有图片或图片文件";
// The status while a dropped picture is read off the GUI thread: its name follows.
inline constexpr char kReadingPicture[] = "正在读取图片：";

inline constexpr char kPictureMissingCaption[] = "提示";
inline constexpr char kPictureMissing[] = "图片不存在，请检查图片地址";
inline constexpr char kResizeDone[] = "\r\n========= 修改图片成功 ===========\r\n修改图片尺寸=";
inline constexpr char kResizeDoneFree[] =
    "\r\n========= 修改图片成功 ===========\r\n修改图片尺寸==";
inline constexpr char kYes[] = "真";
inline constexpr char kResizeRefused[] = "\r\n========= 修改图片失败 ===========\r\n*";
inline constexpr char kBadSize[] = "宽度和高度必须是大于0的整数，图片没有修改。\r\n";
inline constexpr char kSizeTooLarge[] = "图片太大（宽×高超过134217728像素），图片没有修改。\r\n";
inline constexpr char kNotAPicture[] = "图片无法识别或无法缩放，图片没有修改。\r\n";
inline constexpr char kDamagedNotResized[] = "图片文件不完整或已损坏，图片没有修改。\r\n";
inline constexpr char kResizeWriteFailed[] = "无法写入临时文件夹，图片没有修改。\r\n";

inline constexpr char kDone[] = "完成";
inline constexpr char kUploadFailedLine[] = "*上传失败：";
// Several pictures not stored for the same reason, in one line: after
// kUploadFailedLine (or kExistsBefore) the count, kPicturesCounted, the
// reason, kNamesBefore and the first kNamedAtMost keys joined by
// kKeySeparator, with kMoreNotNamed after them when there are more.
inline constexpr char kPicturesCounted[] = " 张图片";
inline constexpr char kNamesBefore[] = "：";
inline constexpr int kNamedAtMost = 5;
inline constexpr char kMoreNotNamed[] = " 等";
// While an upload runs, after its progress: how many pictures failed so far
// (kFailedSoFarBefore, the count, kFailedSoFarAfter).
inline constexpr char kFailedSoFarBefore[] = "（已有 ";
inline constexpr char kFailedSoFarAfter[] = " 张失败）";
// After a publish with content names: how many pictures the bucket held
// already and were not sent again (the count, kAlreadyStoredAfter).
inline constexpr char kAlreadyStoredAfter[] = " 张图片空间里已有，未重新上传";
inline constexpr char kCancelled[] = "已取消";
inline constexpr char kCancelledNotStored[] = "*已取消，以下图片没有上传：";
inline constexpr char kKeySeparator[] = "、";
inline constexpr char kCancelling[] = "正在取消……";
inline constexpr char kUnreachable[] = "无法连接到存储服务，或服务的回复无法识别";
inline constexpr char kUnreadableReply[] = "存储服务的回复无法识别";
inline constexpr char kNotConfirmed[] = "存储服务没有确认保存：";
inline constexpr char kServiceStatus[] = "存储服务返回 HTTP ";
inline constexpr char kConnectionRefused[] = "连接被拒绝";
inline constexpr char kConnectionTimedOut[] = "连接超时";
inline constexpr char kHostNotFound[] = "找不到主机";
inline constexpr char kCertificateInvalid[] = "证书无效";
// The system's certificate bundle is missing (on Debian, the package
// ca-certificates is not installed), so no server can be checked.
inline constexpr char kNoSystemCertificates[] =
    "系统没有根证书，无法验证服务器（请安装 ca-certificates）";
inline constexpr char kConnectionBroken[] = "连接中断";
inline constexpr char kConnectionFailed[] = "无法连接到存储服务：";
// An answer over HTTPS that named a plain-HTTP host to move to: the client
// keeps its encrypted connection and says which host it refused.
inline constexpr char kPlainHttpRefused[] = "存储服务要求改用不加密的地址 ";
inline constexpr char kPlainHttpRefusedAfter[] = "，为保护账号没有改用";
inline constexpr char kUploadFileUnreadable[] = "无法读取要上传的文件";
inline constexpr char kUploadKeyUnusable[] = "文件名中含有无法处理的字符";
inline constexpr char kUploadFileChanged[] = "文件在上传过程中被修改";
// Every block went out, but the caller held back the request that would have stored them.
inline constexpr char kUploadNotJoined[] = "各块已发送，但没有合成文件，没有保存";
inline constexpr char kSomeUploadsFailed[] = "上传失败，请看输出框";
// One notice ends a publish that the service refused for the account:
// kUploadStopped, the cause with the service's words in brackets, the advice,
// then the key refused and how many pictures were not sent.
inline constexpr char kUploadStopped[] = "*上传中止：";
inline constexpr char kBadTokenStop[] = "存储服务不接受账号的签名";
inline constexpr char kExpiredTokenStop[] = "上传凭证已过期";
inline constexpr char kClockSkewedStop[] = "电脑的时钟与存储服务相差太多";
inline constexpr char kNoSuchBucketStop[] = "存储空间不存在";
inline constexpr char kOutsideScopeStop[] = "文件名不在上传凭证允许的范围内";
inline constexpr char kForbiddenStop[] = "存储服务拒绝了这个账号的请求";
inline constexpr char kCheckAccountAdvice[] = "，请检查 ID 和 Secret";
inline constexpr char kCheckClockAdvice[] = "，请检查电脑的时钟是否准确";
inline constexpr char kCheckBucketAdvice[] = "，请检查 Bucket";
inline constexpr char kNotStoredAfterKey[] = " 没有保存";
inline constexpr char kNotSentBefore[] = "，其余 ";
inline constexpr char kNotSentAfter[] = " 张图片没有上传";
// A picture refused because its key holds other content and overwriting was
// not chosen: kExistsBefore, the key, kExistsAfter; several such pictures:
// kExistsBefore, their count and names (see kPicturesCounted), kExistsAfter.
inline constexpr char kExistsBefore[] = "*已有同名文件且内容不同：";
inline constexpr char kExistsAfter[] = "（勾选\"覆盖同名\"可替换）\r\n";
// The CDN refresh after pictures were replaced: what it took, with the day's
// quota left, or why the links were not refreshed (the pictures stay stored).
inline constexpr char kRefreshDoneBefore[] = "*CDN 缓存已刷新：";
inline constexpr char kRefreshLinks[] = " 个链接";
inline constexpr char kRefreshQuotaBefore[] = "，今日还可刷新 ";
inline constexpr char kRefreshQuotaAfter[] = " 个";
inline constexpr char kRefreshFailed[] = "*CDN 缓存没有刷新：";
inline constexpr char kRefreshOverQuota[] = "今日的刷新额度已用完（400034）";
inline constexpr char kRefreshCode[] = "刷新服务返回 ";
inline constexpr char kRefreshNotRefreshedBefore[] = "，";
inline constexpr char kRefreshNotRefreshedAfter[] =
    " 个替换过的链接没有刷新，CDN 可能在缓存过期前仍显示旧图片";
inline constexpr char kBadSliceCount[] = TESSELLON_NOTICE_HEADING
    "分割数无效：请填1（整张上传），或填不大于图片高度的2以上的整数。没有上传任何图片。\r\n";
// After LineBreakInFieldMessage in the window: the fields are read afresh by
// every upload.
inline constexpr char kAccountLineBreakAdvice[] = "。请删掉换行符后再上传。没有上传任何图片。\r\n";
// After an account field's caption, when code page 936 cannot hold what was
// typed into it; kNothingUploaded follows in the window.
inline constexpr char kAccountFieldUnusable[] =
    " 中含有无法处理的字符（只能使用简体中文编码 GBK 中的字符），不能使用";
// The account fields a request cannot go without, named when empty:
// "请先填写 ID、Secret 和 Bucket", "请先填写 Secret 和 Bucket", "请先填写 ID"
// (see MissingAccountFieldsMessage).
inline constexpr char kFillInFirst[] = "请先填写 ";
inline constexpr char kFieldSeparator[] = "、";
inline constexpr char kLastFieldSeparator[] = " 和 ";
// After the name of an environment variable holding a host that cannot be
// used, and after the reason a TESSELLON_CA_FILE cannot be used, in the
// window's warnings at start-up.
inline constexpr char kVariableUnusable[] = " 中含有无法识别的字符，程序不使用它，照常运行。";
inline constexpr char kCaFileVariableIgnored[] =
    "（环境变量 TESSELLON_CA_FILE），程序不使用它，照常运行。";
// After the reason the settings file is refused (LoadedSettings::refusal), in
// the window's warning at start-up; and after "设置未保存：" and that reason
// when the window closes with an account typed in.
inline constexpr char kSettingsFileNotUsed[] =
    "。程序不读取也不改写这个文件，在窗口中填写的账号不会保存。";
inline constexpr char kSettingsNotSaved[] = "设置未保存：";
inline constexpr char kSettingsFileKept[] = "，原来的文件保持不变。";
// Ends a notice that stopped an upload before anything was sent.
inline constexpr char kNothingUploaded[] = "。没有上传任何图片。\r\n";
inline constexpr char kBadSiteAddress[] = TESSELLON_NOTICE_HEADING
    "Site 网址无效：请填以 http:// 或 https:// 开头的网址，例如 "
    "https://cdn.example.com。没有上传任何图片。\r\n";
inline constexpr char kSliceFailed[] =
    TESSELLON_NOTICE_HEADING "图片无法切割（图片无法识别）。没有上传任何图片。\r\n";
// A picture or strip longer than the chosen format holds: the longest side
// it takes follows, then kTooLongForFormatAfter.
inline constexpr char kTooLongForFormat[] = TESSELLON_NOTICE_HEADING "所选格式的图片宽和高最多 ";
inline constexpr char kTooLongForFormatAfter[] =
    " 像素，请切成更多张或换一种格式。没有上传任何图片。\r\n";
inline constexpr char kEncodeFailed[] =
    TESSELLON_NOTICE_HEADING "图片无法编码为所选格式。没有上传任何图片。\r\n";
inline constexpr char kDamagedNotUploaded[] =
    TESSELLON_NOTICE_HEADING "图片文件不完整或已损坏。没有上传任何图片。\r\n";
// A picture that could not be decoded for want of memory, or larger than the
// program decodes.
inline constexpr char kNoMemoryNotUploaded[] =
    TESSELLON_NOTICE_HEADING "内存不足，图片无法切割。没有上传任何图片。\r\n";
inline constexpr char kTooLargeNotUploaded[] = TESSELLON_NOTICE_HEADING
    "图片太大（宽×高超过134217728像素），无法切割。"
    "没有上传任何图片。\r\n";
// A picture found damaged, or not to be cut, after some strips were sent: the
// keys of the strips it left unsent follow, joined by kKeySeparator.
inline constexpr char kDamagedPartlyUploaded[] =
    TESSELLON_NOTICE_HEADING "图片文件不完整或已损坏，以下图片没有上传：";
inline constexpr char kSliceFailedPartly[] =
    TESSELLON_NOTICE_HEADING "图片无法切割，以下图片没有上传：";
// The status once every picture was stored: kDoneIn, the seconds, kSeconds.
inline constexpr char kDoneIn[] = "完成，用时 ";
inline constexpr char kSeconds[] = " 秒";
inline constexpr char kStripWriteFailed[] = "无法写入临时文件夹";
// Instead of kStripWriteFailed when the file's name, or the name of the folder
// named after the picture, is longer than the file system takes.
inline constexpr char kStripNameTooLong[] =
    "文件名太长，无法写入临时文件夹，请把图片改成短一些的名字后再拖入";
inline constexpr char kUnusableFolderPath[] = "临时文件夹的路径中含有无法处理的字符";
inline constexpr char kUploading[] = "正在上传 ";

// The tip of the window's 重传: kRetryBefore, the count, kRetryAfter; and
// without anything to send again.
inline constexpr char kRetryBefore[] = "只重传上次没有上传成功的 ";
inline constexpr char kRetryAfter[] = " 张图片，上传成功的不再上传";
inline constexpr char kNothingToRetry[] =
    "没有要重传的图片：上次上传没有失败，或者图片、分割数、Site、格式已经改了";
// A picture a later start of the program handed over while the window could
// not take it. The running window's notice: kUploadingNotLoaded (or
// kDialogNotLoaded), the file's name, the advice. What the later start says:
// kHandoverNotOpened, the name, kHandoverWhileUploading (or
// kHandoverWhileDialog), the advice.
inline constexpr char kUploadingNotLoaded[] = TESSELLON_NOTICE_HEADING "正在上传，没有加载：";
inline constexpr char kDialogNotLoaded[] =
    TESSELLON_NOTICE_HEADING "程序正在等待对话框的回答，没有加载：";
inline constexpr char kHandoverNotOpened[] = "没有打开 ";
inline constexpr char kHandoverWhileUploading[] = "：程序正在上传图片";
inline constexpr char kHandoverWhileDialog[] = "：程序正在等待对话框的回答";
inline constexpr char kAfterUploadAdvice[] = "。请等上传结束后再打开。";
inline constexpr char kAfterDialogAdvice[] = "。请先关闭对话框，再打开这张图片。";

// Publishing several pictures in one job: the heading before each picture's
// lines (kPageHeadingBefore, the file's name, kPageHeadingAfter); a picture
// skipped (its reason, kPageSkipped, its name); the pictures a stop left not
// started (kPagesNotStarted, their names joined by kKeySeparator); and the
// progress's prefix (kPagesProgressBefore, the picture's number, "/", the
// count, kPagesProgressAfter).
inline constexpr char kPageHeadingBefore[] = "========= ";
inline constexpr char kPageHeadingAfter[] = " =========\r\n";
inline constexpr char kPageSkipped[] = "，没有上传：";
inline constexpr char kPageMissing[] = "*文件不存在";
inline constexpr char kPageNotAFile[] = "*不是文件";
inline constexpr char kPageNotAPicture[] = "*不是可以识别的图片";
inline constexpr char kPageUnreadable[] = "*无法读取文件";
inline constexpr char kPageTooLarge[] = "*文件太大（超过1GB）";
inline constexpr char kPageUnusableName[] = "*文件路径中含有无法处理的字符";
inline constexpr char kPageDamaged[] = "*图片文件不完整或已损坏";
inline constexpr char kPagesNotStarted[] = "*已取消，以下图片没有开始上传：";
inline constexpr char kPagesProgressBefore[] = "图片 ";
inline constexpr char kPagesProgressAfter[] = "  ";

inline constexpr char kCleared[] = "已经清空内容";
inline constexpr char kCopied[] = "复制成功！请直接去粘贴！";

}  // namespace tessellon::messages

#endif  // TESSELLON_APP_PRESENT_COMMAND_MESSAGES_H_
