<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ku_TR">
<context>
    <name>QObject</name>
    <message>
        <source>direction</source>
        <translation>rtl</translation>
    </message>
    <message>
        <source>DbErr.</source>
        <translation>بەرنامەکە ناتوانێت بنکەدراوەکەی بکاتەوە. دڵنیابە لەوەی کە بوخچەی داتاکانی بەرنامە دەکرێت تێیدا بنووسرێت و دیسکەکە پڕ نییە، پاشان بەرنامەکە دووبارە بکەرەوە.</translation>
    </message>
    <message>
        <source>Close APP</source>
        <translation>داخستنی بەرنامە</translation>
    </message>
    <message>
        <source>Restart Failed.</source>
        <translation>بەرنامەکە دەستی پێنەکردەوە. تکایە خۆت دەستی پێبکەرەوە.</translation>
    </message>
    <message>
        <source>Db Damaged.</source>
        <translation>کتێبخانەی بەرنامەکە تێکچووبوو و نەدەخوێنرایەوە. بەبێ هیچ گۆڕانێک بەو ناوەی لە خوارەوە هاتووە هەڵگیرا، و بەرنامەکە بە کتێبخانەیەکی نوێی بەتاڵ بەردەوام دەبێت. فایلە داگیراوەکانی خولەکانت دەستیان لێ نەدراوە؛ بۆ بینینی خولەکانت دووبارە چالاکیان بکەرەوە.</translation>
    </message>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>هەڵەی %1 لە کاتی داگرتن لە %2</translation>
    </message>
</context>
<context>
    <name>Win</name>
    <message>
        <source>Reset APP</source>
        <translation>ڕێکخستنەوەی بەرنامە</translation>
    </message>
    <message>
        <source>DB %1 Error.</source>
        <translation>هەڵەی %1 لە کاتی دەستگەیشتن بە بنکەدراوە ڕوویدا. پێشنیار دەکرێت بەرنامەکە ڕێکبخەیتەوە.</translation>
    </message>
    <message>
        <source>DB Write.</source>
        <translation>کتێبخانەکە پاشەکەوت نەکرا: دیسکەکە پڕە یان بوخچەی داتاکانی بەرنامە ناکرێت تێیدا بنووسرێت. ئەوەی پێشتر پاشەکەوت کرابوو ماوەتەوە. شوێن لەسەر دیسکەکە بەتاڵ بکەرەوە یان بوخچەکە بکە بە نووسراو.</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>تاقیکردنەوەکە هێشتا تەواو نەبووە.</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>زیادکردنی خێرایی لێدان بە هەمان ڕێژە باری پرۆسێسکردن زیاد دەکات و لەسەر ئامێرە پرۆسێسەر لاوازەکان لەوانەیە ببێتە هۆی پچڕانی لێدان.</translation>
    </message>
    <message>
        <source>Understand</source>
        <translation>تێگەیشتم</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>کردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>Toggle Sidebar</source>
        <translation>پیشاندان یان شاردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>لێدان/ڕاگرتن</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>بێدەنگکردن/دەنگدارکردن</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>وەشانێکی نوێی بەرنامەکە بەردەستە.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>ئەم وەشانەی بەرنامەکە چیتر پشتگیری ناکرێت، تکایە وەشانی نوێ دابگرە و دایبمەزرێنە.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>هەڵەیەکی نەناسراو %1-%2 ڕوویدا.</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>داگرتنی وەشانی نوێ</translation>
    </message>
    <message>
        <source>Course Folder.</source>
        <translation>ئەم خولە لەسەر ئەم کۆمپیوتەرە بوخچەی پاشەکەوتی نییە. لە لیستی خولەکەدا بە «گۆڕینی شوێنی پاشەکەوت» بوخچەیەک هەڵبژێرە، پاشان خولەکە دووبارە بکەرەوە.</translation>
    </message>
    <message>
        <source>Playing: %1</source>
        <translation>لێدان: %1</translation>
    </message>
    <message>
        <source>Played to the end: %1</source>
        <translation>تا کۆتایی لێدرا: %1</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>لێدەدرێت</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>ڕاگیرا</translation>
    </message>
</context>
<context>
    <name>WDialog</name>
    <message>
        <source>Close</source>
        <translation>داخستن</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>هەمیشە لە سەرەوە</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>بچووککردنەوە</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>گەورەکردن</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>قەبارەی ئاسایی</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>پڕ بە شاشە</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>دەرچوون</translation>
    </message>
</context>
<context>
    <name>WPane</name>
    <message>
        <source>Back to Courses</source>
        <translation>گەڕانەوە بۆ خولەکان</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>گەڕان</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>داخستنی گەڕان</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Scheduled Downloads</source>
        <translation>داگرتنە خشتەکراوەکان</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>لیستی خولەکان</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>زیادکردنی خول</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>Support Page</source>
        <translation>پەڕەی پشتگیری پاکێج</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>پەڕەی داگرتن</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>پیشاندانی شوێنی پاشەکەوت</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>گۆڕینی شوێنی پاشەکەوت</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>سڕینەوەی فایلەکان</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>سڕینەوەی خول</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>لەبەرگرتنەوە</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>شوێنێکی نوێ هەڵبژێرە</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>پاشگەزبوونەوە</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>دڵنیایت لە سڕینەوەی فایلەکانی «%1»؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>سڕینەوەی خولەکە فایلەکانی ناسڕێتەوە. دڵنیایت لە سڕینەوەی «%1»؟</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>زیادکردن بۆ لیستی داگرتن</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>سڕینەوەی فایل</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>پاشگەزبوونەوە</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>دڵنیایت لە سڕینەوەی فایلی «%1»؟</translation>
    </message>
</context>
<context>
    <name>WMain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>پیشاندان یان شاردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>لێدان/ڕاگرتن</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>بێدەنگکردن/دەنگدارکردن</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>کردنەوەی شریتی لاتەنیشت</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>پیشاندان یان شاردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>لێدان/ڕاگرتن</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>بێدەنگکردن/دەنگدارکردن</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>کردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>Captions</source>
        <translation>ژێرنووس</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>شوێنی لێدان</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>پیشاندان یان شاردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>لێدان/ڕاگرتن</translation>
    </message>
    <message>
        <source>Mute/Unmute</source>
        <translation>بێدەنگکردن/دەنگدارکردن</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>کردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>ئاستی دەنگ</translation>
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
        <translation>لیستی داگرتن</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>ڕێکخستنەوەی هەڵەکان</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>ڕاگرتن/داگرتن</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>ڕێنمایی داگرتن</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;b&gt;هیچ فایلێک بۆ لیستی داگرتن زیاد نەکراوە.&lt;/b&gt;&lt;br&gt;بۆ زیادکردنی فایلێک بۆ لیستی داگرتن، کلیکی ڕاست لەسەری بکە و «زیادکردن بۆ لیستی داگرتن» هەڵبژێرە.</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;b&gt;داگرتنی خشتەکراو ناچالاکە.&lt;/b&gt;&lt;br&gt;بۆ چالاککردنی داگرتنی خشتەکراو، کاتی دەستپێک و کۆتایی داگرتن لە ڕێکخستنەکانی بەرنامەدا دیاری بکە.</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>سڕینەوە لە لیستی داگرتن</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>بۆشایی پێویست لەسەر دیسک نەبوو بۆ پاشەکەوتکردنی فایلەکە.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هەڵەی %1 لە کاتی کردنەوەی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هەڵەی %1 لە کاتی نووسینی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>سەرنەکەوت</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>چاوەڕوان</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>دادەگیرێت</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>ڕاگیراوە</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>کۆتاییهێنان بە تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>دەستپێکردنی تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Passed</source>
        <translation>تێپەڕێنراوە</translation>
    </message>
    <message>
        <source>Prerequisite</source>
        <translation>پێشمەرجی وانەکانی دواتر</translation>
    </message>
    <message>
        <source>Mark %1</source>
        <translation>کەمترین ڕێژەی وەڵامی دروست: %1</translation>
    </message>
    <message numerus="yes">
        <source>Time %n</source>
        <translation>
            <numerusform>ماوەی تاقیکردنەوە: %n خولەک</numerusform>
            <numerusform>ماوەی تاقیکردنەوە: %n خولەک</numerusform>
        </translation>
    </message>
    <message>
        <source>Wait %1</source>
        <translation>بەشداریی دووبارە: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Minutes</source>
        <translation>
            <numerusform>%n خولەک</numerusform>
            <numerusform>%n خولەک</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Hours</source>
        <translation>
            <numerusform>%n کاتژمێر</numerusform>
            <numerusform>%n کاتژمێر</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Days</source>
        <translation>
            <numerusform>%n ڕۆژ</numerusform>
            <numerusform>%n ڕۆژ</numerusform>
        </translation>
    </message>
    <message>
        <source>Check Offline.</source>
        <translation>پەیوەندی بە ڕاژەکارەوە نەکرا.</translation>
    </message>
    <message>
        <source>Time Over.</source>
        <translation>کاتی تاقیکردنەوە تەواو بوو.</translation>
    </message>
    <message>
        <source>Failed %1 of %2.</source>
        <translation>وەڵامی دروست: %1 لە %2 پرسیار، کەمترین نمرە بەدەست نەهات.</translation>
    </message>
    <message>
        <source>Passed %1 of %2.</source>
        <translation>وەڵامی دروست: %1 لە %2 پرسیار، کەمترین نمرە بەدەست هات.</translation>
    </message>
    <message>
        <source>Retake In %1</source>
        <translation>بەشداریی دووبارە لە تاقیکردنەوە دوای: %1</translation>
    </message>
    <message>
        <source>Time Left %1</source>
        <translation>کاتی ماوە: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Seconds</source>
        <translation>
            <numerusform>%n چرکە</numerusform>
            <numerusform>%n چرکە</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>دووبارە داگرتنەوە</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>هەوڵدانەوە</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>چوون بۆ تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>پشتگیری پاکێج</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>داگرتنی وەشانی نوێ</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>ڕێنمایی هەڵە</translation>
    </message>
    <message>
        <source>Net Help</source>
        <translation>ڕێنمایی هەڵەی تۆڕ</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>وەشانێکی نوێی بەرنامەکە بەردەستە.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>هەڵەی %1 لە لێدانی دەنگدا.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>تۆ تاقیکردنەوەی پێشمەرجی ئەم بەشەت تێنەپەڕاندووە.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هەڵەی %1 لە کاتی کردنەوەی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>هەڵەی %1 لە کاتی خوێندنەوەی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هەڵەی %1 لە کاتی نووسینی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>لانیکەم %2 مێگابایت بۆشایی لە درایڤی %1 بەتاڵ بکە.</translation>
    </message>
    <message>
        <source>Lcn Offline %1.</source>
        <translation>هەڵەی تۆڕ %1 لە کاتی نوێکردنەوەدا. دەتوانیت بە شێوەی ئۆفلاین بەکاری بهێنیت، بەڵام لەوانەیە زانیارییەکان کۆن بن.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>ئەم وەشانەی بەرنامەکە چیتر پشتگیری ناکرێت، تکایە وەشانی نوێ دابگرە و دایبمەزرێنە.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>ئەم فایلە لەلایەن بڵاوکەرەوە بارنەکراوە یان لە ڕاژەکار سڕاوەتەوە.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>لێدانی ئەم فایلە پێویستی بە وەشانێکی نوێتری بەرنامەکە هەیە.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>بارکردنی ئەم فایلە هێشتا تەواو نەبووە.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>هەڵەیەکی نەناسراو %1-%2 ڕوویدا.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>هەڵەی %1 لە کاتی لێدانی فایلەکە ڕوویدا.</translation>
    </message>
    <message>
        <source>Play the item again</source>
        <translation>دووبارە لێدانی ئەم بابەتە</translation>
    </message>
    <message>
        <source>Load the course again</source>
        <translation>دووبارە بارکردنی خولەکە</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>ڕێنمایی تۆڕ</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>لە بارکردندایە</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>ڕێنمایی ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>ڕێکخستنە گشتییەکان</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>زمان</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>بەردەوامبوونی لێدان لە شوێنی پێشوو لە کاتی دەستپێکردنی ڤیدیۆ</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>ڕاگرتن و بەردەوامبوون لە کاتی جێهێشتن و گەڕانەوە بۆ پەنجەرە</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>داگرتنی شەوانە</translation>
    </message>
    <message>
        <source>From</source>
        <translation>لە</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>تا</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>کوژاوە</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>بەرنامەکە دەبێت لەم ماوەیەدا کراوە بێت.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>ڕێکخستنەکانی تۆڕ</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>بافەر</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>داگرتنی فایلی کەم ئاڵۆز</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>ڕێکخستنەکانی ڤیدیۆ</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>پیشاندانی ڤیدیۆ بە کارتی گرافیک</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>کوالیتی</translation>
    </message>
    <message>
        <source>High</source>
        <translation>بەرز</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>مامناوەند</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>نزم</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>ڕێکخستنەکانی دەنگ</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>ئامێری دەنگ</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>جۆری نموونە</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>ڕێژەی نموونەوەرگرتن</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>دەنگی مۆنۆ</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>بەهێزکردنی دەنگ</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>ڕێکخستنەوەی بنکەدراوەی بەرنامە</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>پاشگەزبوونەوە</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>ڕێکخستنەوەی بەرنامە هەموو خولە تۆمارکراوەکان دەسڕێتەوە، بەڵام فایلەکان ناسڕێتەوە. دڵنیایت لە ڕێکخستنەوەی بەرنامەکە؟</translation>
    </message>
    <message>
        <source>Reset DB</source>
        <translation>ڕێکخستنەوە</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>دواتر</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>دەستپێکردنەوە</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>زمانە نوێیەکە دوای دەستپێکردنەوەی بەرنامەکە جێبەجێ دەکرێت. دەتەوێت ئێستا بەرنامەکە دەستپێبکەیتەوە؟</translation>
    </message>
    <message>
        <source>Default Output Device</source>
        <translation>بنەڕەتی سیستەم</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>خۆکار</translation>
    </message>
    <message>
        <source>Caption Language</source>
        <translation>زمانی ژێرنووس</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>Scheduled Downloads</source>
        <translation>داگرتنە خشتەکراوەکان</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>لیستی خولەکان</translation>
    </message>
    <message>
        <source>Download List</source>
        <translation>لیستی داگرتن</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>زیادکردنی خول</translation>
    </message>
</context>
<context>
    <name>SActivate</name>
    <message>
        <source>Add Course</source>
        <translation>زیادکردنی خول</translation>
    </message>
    <message>
        <source>Activate Help.</source>
        <translation>کۆدی چالاککردنی خولەکەت بنووسە و «چالاککردن» دابگرە، یان ئەو فایلی مۆڵەتەی وەرتگرتووە بیکەرەوە. خولەکانی مۆڵەتەکە دەخرێنە سەر کتێبخانەکەت.</translation>
    </message>
    <message>
        <source>Activation Code</source>
        <translation>کۆدی چالاککردن</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>چالاککردن</translation>
    </message>
    <message>
        <source>Open Licence File</source>
        <translation>کردنەوەی فایلی مۆڵەت...</translation>
    </message>
    <message>
        <source>Drop Hint.</source>
        <translation>دەتوانیت فایلی مۆڵەتەکە لێرە دابنێیت.</translation>
    </message>
    <message>
        <source>Act Empty.</source>
        <translation>تکایە کۆدی چالاککردن بنووسە.</translation>
    </message>
    <message>
        <source>Act Busy.</source>
        <translation>چالاک دەکرێت...</translation>
    </message>
    <message>
        <source>Act Unknown.</source>
        <translation>ئەم کۆدی چالاککردنە دروست نییە. تکایە بیپشکنە و دووبارە هەوڵ بدەرەوە.</translation>
    </message>
    <message>
        <source>Act Status %1.</source>
        <translation>ڕاژەکار بە هەڵەی %1 وەڵامی دایەوە. تکایە دواتر دووبارە هەوڵ بدەرەوە.</translation>
    </message>
    <message>
        <source>Act Net %1.</source>
        <translation>هەڵەی تۆڕ %1 لە کاتی چالاککردندا. تکایە پەیوەندییەکەت بپشکنە و دووبارە هەوڵ بدەرەوە.</translation>
    </message>
    <message>
        <source>Act Invalid.</source>
        <translation>وەڵامی ڕاژەکار نەخوێندرایەوە. تکایە دواتر دووبارە هەوڵ بدەرەوە.</translation>
    </message>
    <message>
        <source>Act File Read.</source>
        <translation>فایلەکە نەکرایەوە.</translation>
    </message>
    <message>
        <source>Act File Invalid.</source>
        <translation>ئەم فایلە فایلی مۆڵەتی دروست نییە.</translation>
    </message>
    <message>
        <source>Licence Files</source>
        <translation>فایلەکانی مۆڵەت</translation>
    </message>
    <message>
        <source>All Files</source>
        <translation>هەموو فایلەکان</translation>
    </message>
    <message>
        <source>Choose Licence File</source>
        <translation>کردنەوەی فایلی مۆڵەت</translation>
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
        <translation>وەشانی %1</translation>
    </message>
</context>
<context>
    <name>CaptionTracks</name>
    <message>
        <source>Off</source>
        <translation>کوژاوە</translation>
    </message>
    <message>
        <source>Track %1</source>
        <translation>ژێرنووسی %1</translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>Mark as Not Done</source>
        <translation>وەک تەواونەکراو نیشانە بکە</translation>
    </message>
    <message>
        <source>Mark as Done</source>
        <translation>وەک تەواوکراو نیشانە بکە</translation>
    </message>
    <message>
        <source>%1 of %2 done</source>
        <translation>%1 لە %2 تەواو بووە</translation>
    </message>
    <message>
        <source>Up Next</source>
        <translation>دواتر</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>پاشگەزبوونەوە</translation>
    </message>
    <message>
        <source>Starts in %1 s</source>
        <translation>دەست پێدەکات لە %1 چرکەدا</translation>
    </message>
    <message>
        <source>Play Next Automatically</source>
        <translation>لێدانی خۆکاری دانەی دواتر</translation>
    </message>
    <message>
        <source>Continue: %1, %2</source>
        <translation>بەردەوامبوون: %1، %2</translation>
    </message>
    <message>
        <source>Reset Progress</source>
        <translation>سفرکردنەوەی پێشکەوتن</translation>
    </message>
    <message>
        <source>Reset %1 Progress?</source>
        <translation>ئەوەی لە %1 سەیرت کردووە، خوێندووتەتەوە و وەک تەواوکراو نیشانەت کردووە لەبیر بکرێت؟ تاقیکردنەوە دەرچووەکان وەک خۆیان دەمێننەوە.</translation>
    </message>
    <message>
        <source>Up next: %1. Starts in %2 s.</source>
        <translation>دواتر: %1. لە %2 چرکەدا دەست پێدەکات.</translation>
    </message>
</context>
<context>
    <name>LTime</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 لە %2</translation>
    </message>
    <message>
        <source>%1 left of %2</source>
        <translation>%1 ماوە لە %2</translation>
    </message>
</context>
<context>
    <name>WRate</name>
    <message>
        <source>Playback Rate</source>
        <translation>خێرایی لێدان</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>%1 Web Site</source>
        <translation>ماڵپەڕی %1</translation>
    </message>
    <message>
        <source>Opens the publisher's web site in the browser</source>
        <translation>ماڵپەڕی بڵاوکەرەوە لە وێبگەڕدا دەکاتەوە</translation>
    </message>
</context>
<context>
    <name>Access</name>
    <message>
        <source>%1 h</source>
        <translation>%1 کاتژمێر</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 خولەک</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 چرکە</translation>
    </message>
    <message>
        <source>video</source>
        <translation>ڤیدیۆ</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>دەنگ</translation>
    </message>
    <message>
        <source>exam</source>
        <translation>تاقیکردنەوە</translation>
    </message>
    <message>
        <source>file</source>
        <translation>فایل</translation>
    </message>
    <message>
        <source>text</source>
        <translation>دەق</translation>
    </message>
    <message>
        <source>open</source>
        <translation>کراوە</translation>
    </message>
    <message>
        <source>playing</source>
        <translation>لێدەدرێت</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>وەستێنراو</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>دەرچوو</translation>
    </message>
    <message>
        <source>done</source>
        <translation>تەواوکراو</translation>
    </message>
    <message>
        <source>locked until exam %1 is passed</source>
        <translation>داخراوە تا دەرچوون لە تاقیکردنەوەی %1</translation>
    </message>
</context>
<context>
    <name>MImage</name>
    <message>
        <source>Picture</source>
        <translation>وێنە</translation>
    </message>
</context>
<context>
    <name>RichText</name>
    <message>
        <source>(shortened)</source>
        <translation>(کورتکراوە)</translation>
    </message>
</context>
</TS>
