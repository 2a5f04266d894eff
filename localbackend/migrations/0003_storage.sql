-- Storage metadata. The bytes live on disk under the gateway's data folder; the rows decide who
-- may write which path. Objects of a user live under a first folder named by their user id.

create schema if not exists storage;
grant usage on schema storage to anon, authenticated, service_role;

create table storage.buckets (
    id text primary key,
    name text not null unique,
    public boolean not null default false,
    created_at timestamptz not null default now()
);

create table storage.objects (
    id uuid primary key default gen_random_uuid(),
    bucket_id text not null references storage.buckets (id),
    name text not null,
    owner uuid references auth.users (id) on delete cascade,
    metadata jsonb not null default '{}'::jsonb,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now(),
    unique (bucket_id, name)
);

create or replace function storage.foldername(name text) returns text[]
    language sql immutable
as $$
    select (string_to_array(name, '/'))[1:greatest(array_length(string_to_array(name, '/'), 1) - 1, 0)]
$$;
grant execute on function storage.foldername(text) to anon, authenticated, service_role;

alter table storage.objects enable row level security;
alter table storage.buckets enable row level security;

create policy readable_buckets on storage.buckets for select to anon, authenticated using (true);

create policy read_public_or_own on storage.objects for select to anon, authenticated
    using (owner = auth.uid()
           or exists (select 1 from storage.buckets b where b.id = bucket_id and b.public));

create policy insert_own_folder on storage.objects for insert to authenticated
    with check (owner = auth.uid() and (storage.foldername(name))[1] = auth.uid()::text);

create policy update_own on storage.objects for update to authenticated
    using (owner = auth.uid())
    with check (owner = auth.uid() and (storage.foldername(name))[1] = auth.uid()::text);

create policy delete_own on storage.objects for delete to authenticated
    using (owner = auth.uid());

grant select on storage.buckets to anon, authenticated;
grant select on storage.objects to anon, authenticated;
grant insert, update, delete on storage.objects to authenticated;
grant all on storage.buckets, storage.objects to service_role;

insert into storage.buckets (id, name, public) values ('vault-files', 'vault-files', true)
    on conflict (id) do nothing;
