<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar_SA">
<context>
    <name>QObject</name>
    <message>
        <source>DbErr.</source>
        <translation>لا يستطيع البرنامج فتح قاعدة بياناته. تأكد من أن مجلد بيانات البرنامج قابل للكتابة وأن القرص غير ممتلئ، ثم شغّل البرنامج مرة أخرى.</translation>
    </message>
    <message>
        <source>Close APP</source>
        <translation>إغلاق البرنامج</translation>
    </message>
    <message>
        <source>Restart Failed.</source>
        <translation>تعذّر تشغيل البرنامج من جديد. يُرجى تشغيله بنفسك.</translation>
    </message>
    <message>
        <source>Db Damaged.</source>
        <translation>كانت مكتبة البرنامج تالفة وتعذّرت قراءتها. احتُفظ بها دون أي تغيير بالاسم المبيّن أدناه، ويتابع البرنامج بمكتبة جديدة فارغة. ملفات الدورات التي نزّلتها لم تُمسّ؛ فعّل دوراتك من جديد لتظهر.</translation>
    </message>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>الخطأ %1 أثناء التنزيل من %2</translation>
    </message>
</context>
<context>
    <name>Win</name>
    <message>
        <source>Reset APP</source>
        <translation>إعادة ضبط البرنامج</translation>
    </message>
    <message>
        <source>DB %1 Error.</source>
        <translation>حدث الخطأ %1 أثناء الوصول إلى قاعدة البيانات. يُنصح بإعادة ضبط البرنامج.</translation>
    </message>
    <message>
        <source>DB Write.</source>
        <translation>تعذّر حفظ المكتبة: القرص ممتلئ أو مجلد بيانات البرنامج غير قابل للكتابة. ما حُفظ من قبل باقٍ كما هو. حرّر مساحة على القرص أو اجعل المجلد قابلاً للكتابة.</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>لم ينتهِ الاختبار بعد.</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>زيادة سرعة التشغيل تزيد عبء المعالجة بالنسبة نفسها، وقد تسبب تقطّعًا في التشغيل على الأجهزة ذات المعالجات الضعيفة.</translation>
    </message>
    <message>
        <source>Understand</source>
        <translation>فهمت</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>فتح الشريط الجانبي</translation>
    </message>
    <message>
        <source>Toggle Sidebar</source>
        <translation>إظهار الشريط الجانبي أو إخفاؤه</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>تشغيل/إيقاف مؤقت</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>كتم/إلغاء كتم الصوت</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>يتوفر إصدار جديد من التطبيق.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>لم يعد هذا الإصدار من التطبيق مدعومًا، يرجى تنزيل الإصدار الجديد وتثبيته.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>حدث خطأ غير معروف %1-%2.</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>تنزيل الإصدار الجديد</translation>
    </message>
    <message>
        <source>Course Folder.</source>
        <translation>ليس لهذه الدورة مجلد حفظ على هذا الحاسوب. اختر مجلدًا من قائمة الدورة عبر «تغيير مكان الحفظ»، ثم افتح الدورة مرة أخرى.</translation>
    </message>
    <message>
        <source>Playing: %1</source>
        <translation>قيد التشغيل: %1</translation>
    </message>
    <message>
        <source>Played to the end: %1</source>
        <translation>انتهى التشغيل: %1</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>قيد التشغيل</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>متوقف مؤقتًا</translation>
    </message>
</context>
<context>
    <name>WDialog</name>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>دائمًا في المقدمة</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>تصغير</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>تكبير</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>الحجم العادي</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>ملء الشاشة</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>خروج</translation>
    </message>
</context>
<context>
    <name>WPane</name>
    <message>
        <source>Back to Courses</source>
        <translation>العودة إلى الدورات</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>إغلاق البحث</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Scheduled Downloads</source>
        <translation>التنزيلات المجدولة</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>قائمة الدورات</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>إضافة دورة</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>Support Page</source>
        <translation>صفحة دعم الحزمة</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>صفحة التنزيل</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>عرض مكان الحفظ</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>تغيير مكان الحفظ</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>حذف الملفات</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>حذف الدورة</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>نسخ</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>اختر مكانًا جديدًا</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>هل أنت متأكد من حذف ملفات «%1»؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>حذف الدورة لا يحذف ملفاتها. هل أنت متأكد من حذف «%1»؟</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>إضافة إلى قائمة التنزيل</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>حذف الملف</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>هل أنت متأكد من حذف ملف «%1»؟</translation>
    </message>
</context>
<context>
    <name>WMain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>إظهار الشريط الجانبي أو إخفاؤه</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>تشغيل/إيقاف مؤقت</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>كتم/إلغاء كتم الصوت</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>فتح الشريط الجانبي</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>إظهار الشريط الجانبي أو إخفاؤه</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>تشغيل/إيقاف مؤقت</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>كتم/إلغاء كتم الصوت</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>فتح الشريط الجانبي</translation>
    </message>
    <message>
        <source>Captions</source>
        <translation>الترجمة النصية</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>موضع التشغيل</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>إظهار الشريط الجانبي أو إخفاؤه</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>تشغيل/إيقاف مؤقت</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>كتم/إلغاء كتم الصوت</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>فتح الشريط الجانبي</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>مستوى الصوت</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1٪</translation>
    </message>
</context>
<context>
    <name>SDownloads</name>
    <message>
        <source>Download List</source>
        <translation>قائمة التنزيل</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>إعادة ضبط الأخطاء</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>إيقاف مؤقت/تنزيل</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>مساعدة التنزيل</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;b&gt;لم تتم إضافة أي ملف إلى قائمة التنزيل.&lt;/b&gt;&lt;br&gt;لإضافة ملف إلى قائمة التنزيل، انقر عليه بزر الفأرة الأيمن واختر «إضافة إلى قائمة التنزيل».</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;b&gt;التنزيل المجدول معطّل.&lt;/b&gt;&lt;br&gt;لتفعيل التنزيل المجدول، حدّد وقت بدء التنزيل وانتهائه في إعدادات البرنامج.</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>حذف من قائمة التنزيل</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>لم تكن هناك مساحة كافية على القرص لحفظ الملف.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>حدث الخطأ %1 أثناء فتح الملف.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>حدث الخطأ %1 أثناء كتابة الملف.</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>فشل</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>في الانتظار</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>جارٍ التنزيل</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>متوقف مؤقتًا</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>إنهاء الاختبار</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>بدء الاختبار</translation>
    </message>
    <message>
        <source>Passed</source>
        <translation>تم اجتيازه</translation>
    </message>
    <message>
        <source>Prerequisite</source>
        <translation>شرط للدروس التالية</translation>
    </message>
    <message>
        <source>Mark %1</source>
        <translation>الحد الأدنى لنسبة الإجابات الصحيحة: %1</translation>
    </message>
    <message numerus="yes">
        <source>Time %n</source>
        <translation>
            <numerusform>مدة الاختبار: %n دقيقة</numerusform>
            <numerusform>مدة الاختبار: دقيقة واحدة</numerusform>
            <numerusform>مدة الاختبار: دقيقتان</numerusform>
            <numerusform>مدة الاختبار: %n دقائق</numerusform>
            <numerusform>مدة الاختبار: %n دقيقة</numerusform>
            <numerusform>مدة الاختبار: %n دقيقة</numerusform>
        </translation>
    </message>
    <message>
        <source>Wait %1</source>
        <translation>الانتظار قبل الإعادة: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Minutes</source>
        <translation>
            <numerusform>%n دقيقة</numerusform>
            <numerusform>دقيقة واحدة</numerusform>
            <numerusform>دقيقتان</numerusform>
            <numerusform>%n دقائق</numerusform>
            <numerusform>%n دقيقة</numerusform>
            <numerusform>%n دقيقة</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Hours</source>
        <translation>
            <numerusform>%n ساعة</numerusform>
            <numerusform>ساعة واحدة</numerusform>
            <numerusform>ساعتان</numerusform>
            <numerusform>%n ساعات</numerusform>
            <numerusform>%n ساعة</numerusform>
            <numerusform>%n ساعة</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Days</source>
        <translation>
            <numerusform>%n يوم</numerusform>
            <numerusform>يوم واحد</numerusform>
            <numerusform>يومان</numerusform>
            <numerusform>%n أيام</numerusform>
            <numerusform>%n يومًا</numerusform>
            <numerusform>%n يوم</numerusform>
        </translation>
    </message>
    <message>
        <source>Check Offline.</source>
        <translation>تعذّر الاتصال بالخادم.</translation>
    </message>
    <message>
        <source>Time Over.</source>
        <translation>انتهى وقت الاختبار.</translation>
    </message>
    <message>
        <source>Failed %1 of %2.</source>
        <translation>الإجابات الصحيحة: %1 من %2، ولم يُبلغ الحد الأدنى للنجاح.</translation>
    </message>
    <message>
        <source>Passed %1 of %2.</source>
        <translation>الإجابات الصحيحة: %1 من %2، وبُلغ الحد الأدنى للنجاح.</translation>
    </message>
    <message>
        <source>Retake In %1</source>
        <translation>يمكن إعادة الاختبار بعد: %1</translation>
    </message>
    <message>
        <source>Time Left %1</source>
        <translation>الوقت المتبقي: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Seconds</source>
        <translation>
            <numerusform>%n ثانية</numerusform>
            <numerusform>ثانية واحدة</numerusform>
            <numerusform>ثانيتان</numerusform>
            <numerusform>%n ثوانٍ</numerusform>
            <numerusform>%n ثانية</numerusform>
            <numerusform>%n ثانية</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>إعادة التنزيل</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>إعادة المحاولة</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>الذهاب إلى الاختبار</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>دعم الحزمة</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>تنزيل الإصدار الجديد</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>مساعدة حول الخطأ</translation>
    </message>
    <message>
        <source>Net Help</source>
        <translation>مساعدة حول خطأ الشبكة</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>يتوفر إصدار جديد من التطبيق.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>الخطأ %1 في تشغيل الصوت.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>لم تجتز الاختبار المطلوب مسبقًا لهذا الجزء.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>حدث الخطأ %1 أثناء فتح الملف.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>حدث الخطأ %1 أثناء قراءة الملف.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>حدث الخطأ %1 أثناء كتابة الملف.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>حرّر مساحة لا تقل عن %2 ميغابايت على القرص %1.</translation>
    </message>
    <message>
        <source>Lcn Offline %1.</source>
        <translation>خطأ في الشبكة %1 أثناء التحديث. يمكنك استخدامها دون اتصال، لكن قد تكون البيانات قديمة.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>لم يعد هذا الإصدار من التطبيق مدعومًا، يرجى تنزيل الإصدار الجديد وتثبيته.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>لم يرفع الناشر هذا الملف أو أزاله من الخادم.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>يتطلب تشغيل هذا الملف إصدارًا أحدث من التطبيق.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>لم يكتمل رفع هذا الملف بعد.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>حدث خطأ غير معروف %1-%2.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>حدث الخطأ %1 أثناء تشغيل الملف.</translation>
    </message>
    <message>
        <source>Play the item again</source>
        <translation>تشغيل العنصر مرة أخرى</translation>
    </message>
    <message>
        <source>Load the course again</source>
        <translation>تحميل الدورة مرة أخرى</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>مساعدة الشبكة</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>جارٍ التحميل</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>مساعدة الإعدادات</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>الإعدادات العامة</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>اللغة</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>متابعة التشغيل من الموضع السابق عند بدء الفيديو</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>الإيقاف والاستئناف عند تبديل النوافذ</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>التنزيل الليلي</translation>
    </message>
    <message>
        <source>From</source>
        <translation>من</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>إلى</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>متوقف</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>يجب أن يبقى التطبيق مفتوحًا خلال هذه الفترة.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>إعدادات الشبكة</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>التخزين المؤقت</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>تنزيل الملف منخفض التعقيد</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>إعدادات الفيديو</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>عرض الفيديو باستخدام معالج الرسوميات</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>الجودة</translation>
    </message>
    <message>
        <source>High</source>
        <translation>عالية</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>متوسطة</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>منخفضة</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>إعدادات الصوت</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>جهاز الإخراج</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>نوع العينة</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>معدل العينات</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>صوت أحادي</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>تضخيم الصوت</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>إعادة ضبط قاعدة بيانات التطبيق</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>إعادة ضبط البرنامج تحذف جميع الدورات المسجلة، لكنها لا تحذف الملفات. هل أنت متأكد من إعادة ضبط البرنامج؟</translation>
    </message>
    <message>
        <source>Reset DB</source>
        <translation>إعادة الضبط</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>لاحقًا</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>إعادة التشغيل</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>ستُطبَّق اللغة الجديدة بعد إعادة تشغيل البرنامج. هل تريد إعادة تشغيله الآن؟</translation>
    </message>
    <message>
        <source>Default Output Device</source>
        <translation>الجهاز الافتراضي للنظام</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>تلقائي</translation>
    </message>
    <message>
        <source>Caption Language</source>
        <translation>لغة الترجمة النصية</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>Scheduled Downloads</source>
        <translation>التنزيلات المجدولة</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>قائمة الدورات</translation>
    </message>
    <message>
        <source>Download List</source>
        <translation>قائمة التنزيل</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>إضافة دورة</translation>
    </message>
</context>
<context>
    <name>SActivate</name>
    <message>
        <source>Add Course</source>
        <translation>إضافة دورة</translation>
    </message>
    <message>
        <source>Activate Help.</source>
        <translation>أدخل رمز التفعيل الخاص بدورتك واضغط «تفعيل»، أو افتح ملف الترخيص الذي استلمته. تُضاف دورات الترخيص إلى مكتبتك.</translation>
    </message>
    <message>
        <source>Activation Code</source>
        <translation>رمز التفعيل</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>تفعيل</translation>
    </message>
    <message>
        <source>Open Licence File</source>
        <translation>فتح ملف الترخيص...</translation>
    </message>
    <message>
        <source>Drop Hint.</source>
        <translation>يمكنك أيضًا إفلات ملف الترخيص هنا.</translation>
    </message>
    <message>
        <source>Act Empty.</source>
        <translation>يرجى إدخال رمز التفعيل.</translation>
    </message>
    <message>
        <source>Act Busy.</source>
        <translation>جارٍ التفعيل...</translation>
    </message>
    <message>
        <source>Act Unknown.</source>
        <translation>رمز التفعيل هذا غير صالح. يرجى التحقق منه والمحاولة مرة أخرى.</translation>
    </message>
    <message>
        <source>Act Status %1.</source>
        <translation>أجاب الخادم بالخطأ %1. يرجى المحاولة لاحقًا.</translation>
    </message>
    <message>
        <source>Act Net %1.</source>
        <translation>خطأ في الشبكة %1 أثناء التفعيل. يرجى التحقق من اتصالك والمحاولة مرة أخرى.</translation>
    </message>
    <message>
        <source>Act Invalid.</source>
        <translation>تعذّرت قراءة رد الخادم. يرجى المحاولة لاحقًا.</translation>
    </message>
    <message>
        <source>Act File Read.</source>
        <translation>تعذّر فتح الملف.</translation>
    </message>
    <message>
        <source>Act File Invalid.</source>
        <translation>هذا الملف ليس ملف ترخيص صالحًا.</translation>
    </message>
    <message>
        <source>Licence Files</source>
        <translation>ملفات الترخيص</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>كل الملفات</translation>
    </message>
    <message>
        <source>Choose Licence File</source>
        <translation>فتح ملف الترخيص</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <translation>RTL</translation>
    </message>
</context>
<context>
    <name>WLogo</name>
    <message>
        <source>Version %1</source>
        <translation>الإصدار %1</translation>
    </message>
</context>
<context>
    <name>CaptionTracks</name>
    <message>
        <source>Off</source>
        <translation>متوقف</translation>
    </message>
    <message>
        <source>Track %1</source>
        <translation>المسار %1</translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>Mark as Not Done</source>
        <translation>تعليم كغير مكتمل</translation>
    </message>
    <message>
        <source>Mark as Done</source>
        <translation>تعليم كمكتمل</translation>
    </message>
    <message>
        <source>%1 of %2 done</source>
        <translation>اكتمل %1 من %2</translation>
    </message>
    <message>
        <source>Up Next</source>
        <translation>التالي</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Starts in %1 s</source>
        <translation>يبدأ خلال %1 ث</translation>
    </message>
    <message>
        <source>Play Next Automatically</source>
        <translation>تشغيل التالي تلقائيًا</translation>
    </message>
    <message>
        <source>Continue: %1, %2</source>
        <translation>متابعة: %1، %2</translation>
    </message>
    <message>
        <source>Reset Progress</source>
        <translation>إعادة تعيين التقدم</translation>
    </message>
    <message>
        <source>Reset %1 Progress?</source>
        <translation>هل تريد نسيان ما شاهدته وقرأته وعلّمته كمكتمل في %1؟ تبقى الاختبارات الناجحة ناجحة.</translation>
    </message>
    <message>
        <source>Up next: %1. Starts in %2 s.</source>
        <translation>التالي: %1. يبدأ خلال %2 ث.</translation>
    </message>
</context>
<context>
    <name>LTime</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 من %2</translation>
    </message>
    <message>
        <source>%1 left of %2</source>
        <translation>متبقٍ %1 من %2</translation>
    </message>
</context>
<context>
    <name>WRate</name>
    <message>
        <source>Playback Rate</source>
        <translation>سرعة التشغيل</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>%1 Web Site</source>
        <translation>موقع %1 على الويب</translation>
    </message>
    <message>
        <source>Opens the publisher's web site in the browser</source>
        <translation>يفتح موقع الناشر في المتصفح</translation>
    </message>
</context>
<context>
    <name>Access</name>
    <message>
        <source>%1 h</source>
        <translation>%1 ساعة</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 دقيقة</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 ثانية</translation>
    </message>
    <message>
        <source>video</source>
        <translation>فيديو</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>صوت</translation>
    </message>
    <message>
        <source>exam</source>
        <translation>اختبار</translation>
    </message>
    <message>
        <source>file</source>
        <translation>ملف</translation>
    </message>
    <message>
        <source>text</source>
        <translation>نص</translation>
    </message>
    <message>
        <source>open</source>
        <translation>مفتوح</translation>
    </message>
    <message>
        <source>playing</source>
        <translation>قيد التشغيل</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>متوقف مؤقتًا</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>ناجح</translation>
    </message>
    <message>
        <source>done</source>
        <translation>مكتمل</translation>
    </message>
    <message>
        <source>locked until exam %1 is passed</source>
        <translation>مقفل حتى اجتياز الاختبار %1</translation>
    </message>
</context>
<context>
    <name>MImage</name>
    <message>
        <source>Picture</source>
        <translation>صورة</translation>
    </message>
</context>
<context>
    <name>RichText</name>
    <message>
        <source>(shortened)</source>
        <translation>(مختصر)</translation>
    </message>
</context>
</TS>
