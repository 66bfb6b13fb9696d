<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
<context>
    <name>QObject</name>
    <message>
        <source>direction</source>
        <translation>rtl</translation>
    </message>
    <message>
        <source>DbErr.</source>
        <translation>برنامه نمی‌تواند پایگاه داده خود را باز کند. مطمئن شوید پوشه داده‌های برنامه قابل نوشتن است و دیسک پر نیست، سپس برنامه را دوباره اجرا کنید.</translation>
    </message>
    <message>
        <source>Close APP</source>
        <translation>بستن برنامه</translation>
    </message>
    <message>
        <source>Restart Failed.</source>
        <translation>برنامه دوباره اجرا نشد. لطفاً خودتان آن را اجرا کنید.</translation>
    </message>
    <message>
        <source>Db Damaged.</source>
        <translation>کتابخانه برنامه آسیب دیده بود و خوانده نشد. این فایل بدون هیچ تغییری با نامی که در زیر آمده نگه داشته شد و برنامه با یک کتابخانه تازه و خالی ادامه می‌دهد. فایل‌های دانلودشده دوره‌ها دست نخورده‌اند؛ برای دیدن دوره‌ها آن‌ها را دوباره فعال کنید.</translation>
    </message>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>خطای %1 هنگام دانلود از %2</translation>
    </message>
</context>
<context>
    <name>Win</name>
    <message>
        <source>Reset APP</source>
        <translation>بازنشانی برنامه</translation>
    </message>
    <message>
        <source>DB %1 Error.</source>
        <translation>هنگام دسترسی به پایگاه داده خطای %1 رخ داد. توصیه می‌شود برنامه را بازنشانی کنید.</translation>
    </message>
    <message>
        <source>DB Write.</source>
        <translation>کتابخانه ذخیره نشد: دیسک پر است یا پوشه داده‌های برنامه قابل نوشتن نیست. آنچه پیش‌تر ذخیره شده بود حفظ شده است. فضای دیسک را آزاد کنید یا پوشه را قابل نوشتن کنید.</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>آزمون هنوز به پایان نرسیده است.</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>افزایش سرعت پخش، بار پردازشی را به همان نسبت بیشتر می‌کند و در دستگاه‌هایی با پردازنده ضعیف ممکن است باعث وقفه در پخش شود.</translation>
    </message>
    <message>
        <source>Understand</source>
        <translation>متوجه شدم</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>باز کردن نوار کناری</translation>
    </message>
    <message>
        <source>Toggle Sidebar</source>
        <translation>نمایش یا پنهان کردن نوار کناری</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>پخش/مکث</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>قطع/وصل صدا</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>نسخه جدید برنامه منتشر شده است.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>این نسخه از برنامه دیگر پشتیبانی نمی‌شود؛ لطفاً نسخه جدید را دانلود و نصب کنید.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>خطای ناشناخته %1-%2 رخ داد.</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>دانلود نسخه جدید</translation>
    </message>
    <message>
        <source>Course Folder.</source>
        <translation>این دوره روی این رایانه پوشهٔ ذخیره ندارد. از منوی دوره با «تغییر محل ذخیره» پوشه‌ای انتخاب کنید و سپس دوره را دوباره باز کنید.</translation>
    </message>
    <message>
        <source>Playing: %1</source>
        <translation>در حال پخش: %1</translation>
    </message>
    <message>
        <source>Played to the end: %1</source>
        <translation>تا پایان پخش شد: %1</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>در حال پخش</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>مکث شد</translation>
    </message>
</context>
<context>
    <name>WDialog</name>
    <message>
        <source>Close</source>
        <translation>بستن</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>همیشه روی سایر پنجره‌ها</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>کوچک کردن</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>بزرگ کردن</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>اندازه عادی</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>تمام صفحه</translation>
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
        <translation>بازگشت به دوره‌ها</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>جستجو</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>بستن جستجو</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Scheduled Downloads</source>
        <translation>دانلودهای زمان‌بندی‌شده</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>فهرست دوره‌ها</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>افزودن دوره</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>Support Page</source>
        <translation>صفحه پشتیبانی دوره</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>صفحه دانلود</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>نمایش محل ذخیره</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>تغییر محل ذخیره</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>حذف فایل‌ها</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>حذف دوره</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>کپی</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>انتخاب محل جدید</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>آیا از حذف فایل‌های «%1» اطمینان دارید؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>حذف دوره، فایل‌های آن را پاک نمی‌کند. آیا از حذف «%1» اطمینان دارید؟</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>افزودن به فهرست دانلود</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>حذف فایل</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>آیا از حذف فایل «%1» اطمینان دارید؟</translation>
    </message>
</context>
<context>
    <name>WMain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>نمایش یا پنهان کردن نوار کناری</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>پخش/مکث</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>قطع/وصل صدا</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>باز کردن نوار کناری</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>نمایش یا پنهان کردن نوار کناری</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>پخش/مکث</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>قطع/وصل صدا</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>باز کردن نوار کناری</translation>
    </message>
    <message>
        <source>Captions</source>
        <translation>زیرنویس</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>موقعیت پخش</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>نمایش یا پنهان کردن نوار کناری</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>پخش/مکث</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>قطع/وصل صدا</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>باز کردن نوار کناری</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>بلندی صدا</translation>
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
        <translation>فهرست دانلود</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>بازنشانی خطاها</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>توقف/دانلود</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>راهنمای دانلود</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;b&gt;هیچ فایلی به فهرست دانلود اضافه نشده است.&lt;/b&gt;&lt;br&gt;برای افزودن فایل به فهرست دانلود، روی آن راست‌کلیک کنید و «افزودن به فهرست دانلود» را انتخاب کنید.</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;b&gt;دانلود زمان‌بندی‌شده غیرفعال است.&lt;/b&gt;&lt;br&gt;برای فعال کردن دانلود زمان‌بندی‌شده، زمان شروع و پایان دانلود را در تنظیمات برنامه تعیین کنید.</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>حذف از فهرست دانلود</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>فضای کافی برای ذخیره فایل روی دیسک وجود نداشت.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هنگام باز کردن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هنگام نوشتن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>ناموفق</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>در انتظار</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>در حال دانلود</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>متوقف</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>پایان آزمون</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>شروع آزمون</translation>
    </message>
    <message>
        <source>Passed</source>
        <translation>گذرانده شده</translation>
    </message>
    <message>
        <source>Prerequisite</source>
        <translation>پیش نیاز مطالب بعدی</translation>
    </message>
    <message>
        <source>Mark %1</source>
        <translation>حداقل درصد صحیح: %1</translation>
    </message>
    <message numerus="yes">
        <source>Time %n</source>
        <translation>
            <numerusform>مدت آزمون: %n دقیقه</numerusform>
        </translation>
    </message>
    <message>
        <source>Wait %1</source>
        <translation>شرکت مجدد: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Minutes</source>
        <translation>
            <numerusform>%n دقیقه</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Hours</source>
        <translation>
            <numerusform>%n ساعت</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Days</source>
        <translation>
            <numerusform>%n روز</numerusform>
        </translation>
    </message>
    <message>
        <source>Check Offline.</source>
        <translation>ارتباط با سرور برقرار نشد.</translation>
    </message>
    <message>
        <source>Time Over.</source>
        <translation>زمان آزمون پایان یافت.</translation>
    </message>
    <message>
        <source>Failed %1 of %2.</source>
        <translation>پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب نشد.</translation>
    </message>
    <message>
        <source>Passed %1 of %2.</source>
        <translation>پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب شد.</translation>
    </message>
    <message>
        <source>Retake In %1</source>
        <translation>شرکت مجدد در آزمون پس از: %1</translation>
    </message>
    <message>
        <source>Time Left %1</source>
        <translation>زمان باقی‌مانده: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Seconds</source>
        <translation>
            <numerusform>%n ثانیه</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>دانلود دوباره</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>تلاش دوباره</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>رفتن به آزمون</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>پشتیبانی دوره</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>دانلود نسخه جدید</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>راهنمای خطا</translation>
    </message>
    <message>
        <source>Net Help</source>
        <translation>راهنمای خطای شبکه</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>نسخه جدید برنامه منتشر شده است.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>خطای %1 در پخش صدا.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>شما آزمون پیش‌نیاز این بخش را نگذرانده‌اید.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هنگام باز کردن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>هنگام خواندن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هنگام نوشتن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>دست‌کم %2 مگابایت از فضای درایو %1 را آزاد کنید.</translation>
    </message>
    <message>
        <source>Lcn Offline %1.</source>
        <translation>خطای شبکه %1 هنگام به‌روزرسانی. می‌توانید به‌صورت آفلاین از دوره استفاده کنید، اما ممکن است اطلاعات آن به‌روز نباشد.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>این نسخه از برنامه دیگر پشتیبانی نمی‌شود؛ لطفاً نسخه جدید را دانلود و نصب کنید.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>این فایل توسط ناشر بارگذاری نشده یا از سرور حذف شده است.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>پخش این فایل به نسخه جدیدتری از برنامه نیاز دارد.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>بارگذاری این فایل هنوز کامل نشده است.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>خطای ناشناخته %1-%2 رخ داد.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>هنگام پخش فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>Play the item again</source>
        <translation>پخش دوباره‌ی همین مورد</translation>
    </message>
    <message>
        <source>Load the course again</source>
        <translation>بارگیری دوباره‌ی دوره</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>راهنمای شبکه</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>در حال بارگذاری</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>راهنمای تنظیمات</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>تنظیمات عمومی</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>زبان</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>ادامه پخش از محل قبلی هنگام شروع ویدیو</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>مکث و ادامه پخش با جابه‌جایی پنجره‌ها</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>دانلود شبانه</translation>
    </message>
    <message>
        <source>From</source>
        <translation>از</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>تا</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>خاموش</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>برنامه باید در این بازه زمانی باز باشد.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>تنظیمات شبکه</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>بافر</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>دانلود نسخه سبک فایل‌ها</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>تنظیمات ویدیو</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>پردازش ویدیو با کارت گرافیک</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>کیفیت</translation>
    </message>
    <message>
        <source>High</source>
        <translation>بالا</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>متوسط</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>پایین</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>تنظیمات صدا</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>خروجی صدا</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>نوع نمونه</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>نرخ نمونه‌برداری</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>صدای مونو</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>تقویت صدا</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>بازنشانی پایگاه داده برنامه</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>بازنشانی برنامه همه دوره‌های ثبت‌شده را حذف می‌کند، اما فایل‌ها را پاک نمی‌کند. آیا از بازنشانی برنامه اطمینان دارید؟</translation>
    </message>
    <message>
        <source>Reset DB</source>
        <translation>بازنشانی</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>بعداً</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>راه‌اندازی مجدد</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>زبان جدید پس از اجرای دوباره برنامه اعمال می‌شود. آیا می‌خواهید برنامه همین حالا دوباره اجرا شود؟</translation>
    </message>
    <message>
        <source>Default Output Device</source>
        <translation>خروجی پیش‌فرض سیستم</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>خودکار</translation>
    </message>
    <message>
        <source>Caption Language</source>
        <translation>زبان زیرنویس</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>Scheduled Downloads</source>
        <translation>دانلودهای زمان‌بندی‌شده</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>فهرست دوره‌ها</translation>
    </message>
    <message>
        <source>Download List</source>
        <translation>فهرست دانلود</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>افزودن دوره</translation>
    </message>
</context>
<context>
    <name>SActivate</name>
    <message>
        <source>Add Course</source>
        <translation>افزودن دوره</translation>
    </message>
    <message>
        <source>Activate Help.</source>
        <translation>کد فعال‌سازی دوره را وارد کنید و «فعال‌سازی» را بزنید، یا فایل مجوزی را که دریافت کرده‌اید باز کنید. دوره‌های این مجوز به کتابخانه شما افزوده می‌شوند.</translation>
    </message>
    <message>
        <source>Activation Code</source>
        <translation>کد فعال‌سازی</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>فعال‌سازی</translation>
    </message>
    <message>
        <source>Open Licence File</source>
        <translation>باز کردن فایل مجوز...</translation>
    </message>
    <message>
        <source>Drop Hint.</source>
        <translation>می‌توانید فایل مجوز را اینجا رها کنید.</translation>
    </message>
    <message>
        <source>Act Empty.</source>
        <translation>لطفاً کد فعال‌سازی را وارد کنید.</translation>
    </message>
    <message>
        <source>Act Busy.</source>
        <translation>در حال فعال‌سازی...</translation>
    </message>
    <message>
        <source>Act Unknown.</source>
        <translation>این کد فعال‌سازی معتبر نیست. لطفاً آن را بررسی کنید و دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>Act Status %1.</source>
        <translation>سرور با خطای %1 پاسخ داد. لطفاً بعداً دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>Act Net %1.</source>
        <translation>خطای شبکه %1 هنگام فعال‌سازی. لطفاً اتصال خود را بررسی کنید و دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>Act Invalid.</source>
        <translation>پاسخ سرور قابل خواندن نبود. لطفاً بعداً دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>Act File Read.</source>
        <translation>فایل باز نشد.</translation>
    </message>
    <message>
        <source>Act File Invalid.</source>
        <translation>این فایل، فایل مجوز معتبری نیست.</translation>
    </message>
    <message>
        <source>Licence Files</source>
        <translation>فایل‌های مجوز</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>همه فایل‌ها</translation>
    </message>
    <message>
        <source>Choose Licence File</source>
        <translation>باز کردن فایل مجوز</translation>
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
        <translation>نسخه %1</translation>
    </message>
</context>
<context>
    <name>CaptionTracks</name>
    <message>
        <source>Off</source>
        <translation>خاموش</translation>
    </message>
    <message>
        <source>Track %1</source>
        <translation>زیرنویس %1</translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>Mark as Not Done</source>
        <translation>علامت‌گذاری به‌عنوان انجام‌نشده</translation>
    </message>
    <message>
        <source>Mark as Done</source>
        <translation>علامت‌گذاری به‌عنوان انجام‌شده</translation>
    </message>
    <message>
        <source>%1 of %2 done</source>
        <translation>%1 از %2 انجام شده</translation>
    </message>
    <message>
        <source>Up Next</source>
        <translation>بعدی</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>لغو</translation>
    </message>
    <message>
        <source>Starts in %1 s</source>
        <translation>شروع در %1 ثانیه</translation>
    </message>
    <message>
        <source>Play Next Automatically</source>
        <translation>پخش خودکار مورد بعدی</translation>
    </message>
    <message>
        <source>Continue: %1, %2</source>
        <translation>ادامه: %1، %2</translation>
    </message>
    <message>
        <source>Reset Progress</source>
        <translation>بازنشانی پیشرفت</translation>
    </message>
    <message>
        <source>Reset %1 Progress?</source>
        <translation>آنچه در %1 دیده، خوانده و انجام‌شده علامت زده‌اید فراموش شود؟ آزمون‌های قبول‌شده قبول می‌مانند.</translation>
    </message>
    <message>
        <source>Up next: %1. Starts in %2 s.</source>
        <translation>بعدی: %1. شروع در %2 ثانیه.</translation>
    </message>
</context>
<context>
    <name>LTime</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 از %2</translation>
    </message>
    <message>
        <source>%1 left of %2</source>
        <translation>%1 مانده از %2</translation>
    </message>
</context>
<context>
    <name>WRate</name>
    <message>
        <source>Playback Rate</source>
        <translation>سرعت پخش</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>%1 Web Site</source>
        <translation>وب‌سایت %1</translation>
    </message>
    <message>
        <source>Opens the publisher's web site in the browser</source>
        <translation>وب‌سایت ناشر را در مرورگر باز می‌کند</translation>
    </message>
</context>
<context>
    <name>Access</name>
    <message>
        <source>%1 h</source>
        <translation>%1 ساعت</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 دقیقه</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 ثانیه</translation>
    </message>
    <message>
        <source>video</source>
        <translation>ویدیو</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>صوتی</translation>
    </message>
    <message>
        <source>exam</source>
        <translation>آزمون</translation>
    </message>
    <message>
        <source>file</source>
        <translation>فایل</translation>
    </message>
    <message>
        <source>text</source>
        <translation>متن</translation>
    </message>
    <message>
        <source>open</source>
        <translation>باز</translation>
    </message>
    <message>
        <source>playing</source>
        <translation>در حال پخش</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>مکث</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>قبول</translation>
    </message>
    <message>
        <source>done</source>
        <translation>انجام‌شده</translation>
    </message>
    <message>
        <source>locked until exam %1 is passed</source>
        <translation>قفل تا قبولی در آزمون %1</translation>
    </message>
</context>
<context>
    <name>MImage</name>
    <message>
        <source>Picture</source>
        <translation>تصویر</translation>
    </message>
</context>
<context>
    <name>RichText</name>
    <message>
        <source>(shortened)</source>
        <translation>(کوتاه‌شده)</translation>
    </message>
</context>
</TS>
